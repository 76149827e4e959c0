// Recorded solutions and the graph built from them: move and run equality,
// Contains and its log lines, the solution word, the file format and its
// errors, and the graph's chains, shared states, branch order and "No target"
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "engine/core/Log.h"
#include "game/solutions/SolutionGraph.h"
#include "game/solutions/SolutionFixtures.h"
#include "support/SolutionGraphReference.h"

using namespace engine;
using namespace solutions_test;
using Solutions::SolutionGraph;
using Solutions::SolutionNode;

namespace {

// Keeps the set's own order, so comparing the result checks order as well as content.
std::vector<std::string> Names(const LevelObjectSet& s) {
  std::vector<std::string> out;
  for (const auto& o : s) out.push_back(o.nameText());
  return out;
}

// Builds objects with Obj(), as Move() does for targets, so the hashes match those in the graphs.
LevelObjectSet SetOf(std::initializer_list<const char*> names) {
  LevelObjectSet s;
  for (const char* n : names) s.Add(Obj(n));
  return s;
}

}  // namespace

// Equality is not symmetric when receivers repeat: both x of [x,x] may match the same x in [x,y],
// yet swapping the sides leaves y without a match. Equal lengths are needed first.
TEST(SolutionMoveTest, EqualityByTargetAndReceiverHashes) {
  struct Case {
    SolutionTargetRemovalMove a, b;
    bool equal;
    const char* why;
  } cases[] = {
      {Move("T", {"x", "x"}), Move("T", {"x", "y"}), true, "[x,x] vs [x,y]: each of the first found in the second"},
      {Move("T", {"x", "y"}), Move("T", {"x", "x"}), false, "[x,y] vs [x,x]: y has no match"},
      {Move("T", {"x"}), Move("T", {"x", "x"}), false, "lengths differ"},
      {Move("T", {"x", "y"}), Move("T", {"y", "x"}), true, "order of receivers"},
      {Move("T", {"x"}, 10, 20), Move("T", {"x"}, -5, 80), true, "angles take no part"},
      {Move("T"), Move("U"), false, "another target"},
      {Move("T"), Move("T"), true, "no receivers"},
  };
  for (auto& c : cases) EXPECT_EQ(SolutionTargetRemovalMove::Equal(c.a, c.b), c.equal) << c.why;
  // Names and mesh names do not count either.
  SolutionTargetRemovalMove a = Move("T", {"x"}), b = Move("T", {"x"});
  // Only names and mesh names change here; the hashes, which decide equality, stay as they were.
  b.target.name = "renamed";
  b.receivers[0].name = "other";
  b.receivers[0].meshName = "none";
  EXPECT_TRUE(SolutionTargetRemovalMove::Equal(a, b));
}

// Moves are compared position by position, so the same targets in another order make a different
// run.
TEST(SolutionMoveTest, RunEquality) {
  EXPECT_TRUE(LevelRun::Equal(MakeRun({"A", "B"}, true), MakeRun({"A", "B"}, false)));  // leadsToWin ignored
  EXPECT_FALSE(LevelRun::Equal(MakeRun({"A", "B"}), MakeRun({"B", "A"})));
  EXPECT_FALSE(LevelRun::Equal(MakeRun({"A"}), MakeRun({"A", "B"})));
  EXPECT_TRUE(LevelRun::Equal(MakeRun({}), MakeRun({})));
}

TEST(SolutionMoveTest, ContainsLogsTheFirstEqualRunCountedFromOne) {
  // The third and fourth runs both equal the probe. Only the third is logged, as index 3, while
  // its moves are numbered from 0.
  auto s = Solution({MakeRun({"A", "B"}), MakeRun({"B"}), MakeRun({"C", "A"}), MakeRun({"C", "A"})});
  LevelRun probe = MakeRun({"C", "A"});
  // The differing name also shows which side is which in "C -> C2": the stored run's name first,
  // the probe's second.
  probe.moves[0].target.name = "C2";  // same hash, another name: the log shows both
  LogCapture log;
  EXPECT_TRUE(s->Contains(probe));
  auto lines = log.Texts(LogLevel::Info);
  EXPECT_EQ(lines, (std::vector<std::string>{"Found equal run (index 3):", "Move 0: C -> C2", "Move 1: A -> A"}));
  log.Clear();
  // A alone begins the first run but equals no whole run, and a failed search logs nothing.
  EXPECT_FALSE(s->Contains(MakeRun({"A"})));
  EXPECT_TRUE(log.Lines().empty());
}

// The word is what follows the last space: the whole name if there is no space, and empty if the
// name ends in one.
TEST(SolutionMoveTest, SolutionWordAndPaths) {
  struct Case {
    const char* scene;
    const char* word;
  } cases[] = {{"Level3", "Level3"}, {"Tutorial Level3", "Level3"}, {"A B C", "C"}, {"Ends ", ""}};
  for (const auto& c : cases) EXPECT_EQ(LevelSolution::SolutionWord(c.scene), c.word) << c.scene;
  // Solution paths use the word alone, so "Level3" and "Tutorial Level3" share one solution file.
  // The graph path below keeps the full scene name, so their graphs stay apart.
  EXPECT_EQ(LevelSolution::GetFilePath("Tutorial Level3"), "Assets/Resources/LevelSolutions/Level3.asset");
  EXPECT_EQ(LevelSolution::ResourcePath("Tutorial Level3"), "LevelSolutions/Level3");
  EXPECT_EQ(SolutionGraph::GetFilePath("Tutorial Level3"), "Assets/Resources/SolutionGraphs/Tutorial Level3.asset");
}

TEST(SolutionFileTest, SavedFileReadsBackWithFieldsInOrder) {
  auto s = Solution({MakeRun({"A", "B"}, true), MakeRun({"B"}, false)});
  // Both angles are exact in binary floating point, so the values read back can be compared
  // without a tolerance.
  s->runs[0].moves[0] = Move("A", {"wall", "floor"}, 12.5f, -3.25f);
  // "none" is a stored text and differs from an absent mesh name. The target has no mesh name, and
  // the checks below expect both states to survive the file.
  s->runs[0].moves[0].receivers[1].meshName = "none";
  std::string path = ::testing::TempDir() + "quindle_solution_roundtrip.json";
  ASSERT_TRUE(s->SaveFile(path));
  auto back = LevelSolution::LoadFile(path, "roundtrip");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->runs.size(), 2u);
  EXPECT_TRUE(back->runs[0].leadsToWin);
  EXPECT_FALSE(back->runs[1].leadsToWin);
  const auto& m = back->runs[0].moves[0];
  EXPECT_EQ(m.inputX, 12.5f);
  EXPECT_EQ(m.inputY, -3.25f);
  EXPECT_EQ(m.receivers[1].meshName.value_or("?"), "none");
  EXPECT_FALSE(m.target.meshName.has_value());
  // Run equality looks at hashes alone, which is why angles, mesh names and leadsToWin are checked
  // separately above.
  EXPECT_TRUE(LevelRun::Equal(back->runs[0], s->runs[0]));
  // The stored form keeps the declared field order.
  std::string text = s->ToJson();
  // find() gives the first occurrence of each key, so these comparisons follow the first run and
  // its first move.
  EXPECT_LT(text.find("\"target\""), text.find("\"receivers\""));
  EXPECT_LT(text.find("\"receivers\""), text.find("\"inputX\""));
  EXPECT_LT(text.find("\"leadsToWin\""), text.find("\"moves\""));
  std::filesystem::remove(path);
}

// A rejected text gives null and a log line made of the caller's name, the path to the bad value
// and the reason. Path indices count from zero: /runs/1 is the second run. For a fault at the root
// the path is empty, hence "W: :".
TEST(SolutionFileTest, MalformedFilesNameThePlace) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"{\"runs\": [{\"moves\": [{\"target\": {\"name\": \"A\"}}]}]}",
       "solution W: /runs/0/moves/0/target/hash: missing"},
      {"{\"runs\": [{\"moves\": [{\"target\": {\"hash\": \"A\"}, \"inputX\": \"left\"}]}]}",
       "solution W: /runs/0/moves/0/inputX: expected a number"},
      {"{\"runs\": [{\"leadsToWin\": 1}]}", "solution W: /runs/0/leadsToWin: expected true or false"},
      {"{\"runs\": [{}, {\"moves\": [{\"target\": {\"hash\": \"A\"}, \"receivers\": [{\"hash\": 3}]}]}]}",
       "solution W: /runs/1/moves/0/receivers/0/hash: expected text"},
      {"{\"run\": []}", "solution W: /runs: missing or not an array"},
      {"[]", "solution W: : expected an object with \"runs\""},
  };
  for (const auto& c : cases) {
    // A fresh capture per case, so a line logged for an earlier text cannot satisfy this one.
    LogCapture log;
    EXPECT_EQ(LevelSolution::Parse(c.text, "W"), nullptr) << c.text;
    EXPECT_TRUE(log.Contains(c.error)) << c.text << "\n got: " << (log.Lines().empty() ? "" : log.Lines()[0].text);
  }
  LogCapture log;
  EXPECT_EQ(LevelSolution::Parse("{\"runs\": [", "W"), nullptr);
  // Only the start of the message is checked; whatever detail follows is left open.
  EXPECT_TRUE(log.ContainsSubstring("solution W: not valid JSON"));
  // Angles and receivers may be left out; an empty solution is not malformed.
  auto ok = LevelSolution::Parse("{\"runs\": [{\"moves\": [{\"target\": {\"hash\": \"A\"}}]}, {}]}", "W");
  // The target here has a hash but no name, so the hash is the one field it needs. The second run
  // has no "moves" at all and reads as an empty run.
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->runs[0].moves[0].inputX, 0);
  EXPECT_TRUE(ok->runs[1].moves.empty());
}

TEST(SolutionGraphTest, OneRunIsAChain) {
  SolutionGraph g;
  g.Initialize(*Solution({MakeRun({"A", "B", "C"})}));
  // Three moves link four states, counting both the root with all targets and the final empty
  // state.
  EXPECT_EQ(g.NodeCount(), 4u);
  EXPECT_EQ(Names(g.root->objects), (std::vector<std::string>{"A", "B", "C"}));
  const SolutionNode* n = g.root;
  std::vector<std::vector<std::string>> chain;
  while (!n->children.empty()) {
    // The loop follows the first child only, so a second child would go unnoticed without this
    // check.
    ASSERT_EQ(n->children.size(), 1u);
    n = n->children[0];
    chain.push_back(Names(n->objects));
  }
  EXPECT_EQ(chain, (std::vector<std::vector<std::string>>{{"B", "C"}, {"C"}, {}}));
}

TEST(SolutionGraphTest, SharedBeginningsBranchInRunOrderAndOrdersMeet) {
  // Runs 1 and 2 share "A"; run 2 branches at {B, C, D}; runs 2 and 3 end in
  // the same state by different orders; the root holds targets in order of
  // first appearance.
  SolutionGraph g;
  g.Initialize(*Solution({MakeRun({"A", "B"}), MakeRun({"A", "C", "D"}), MakeRun({"A", "D", "C"}), MakeRun({"D"})}));
  EXPECT_EQ(Names(g.root->objects), (std::vector<std::string>{"A", "B", "C", "D"}));
  // Four runs give two children, because the first three all start by removing A and share that
  // node.
  ASSERT_EQ(g.root->children.size(), 2u);  // after A, after D
  const SolutionNode* afterA = g.root->children[0];
  EXPECT_EQ(Names(afterA->objects), (std::vector<std::string>{"B", "C", "D"}));
  ASSERT_EQ(afterA->children.size(), 3u);
  // Run 1 ends here with C and D left: the root holds the targets of all runs, so a run need not
  // reach the empty state.
  EXPECT_EQ(Names(afterA->children[0]->objects), (std::vector<std::string>{"C", "D"}));  // run 1's branch first
  EXPECT_EQ(Names(afterA->children[1]->objects), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(Names(afterA->children[2]->objects), (std::vector<std::string>{"B", "C"}));
  // {B} is reached through C then D and through D then C: one node, two parents.
  ASSERT_EQ(afterA->children[1]->children.size(), 1u);
  ASSERT_EQ(afterA->children[2]->children.size(), 1u);
  // The pointers are compared, not the contents: two separate nodes that both hold {B} would fail.
  EXPECT_EQ(afterA->children[1]->children[0], afterA->children[2]->children[0]);
  // 1 root + {BCD} + {CD} {BD} {BC} + {B} + {ABC}
  EXPECT_EQ(g.NodeCount(), 7u);
}

TEST(SolutionGraphTest, ATargetNamedTwiceLogsNoTargetAndCarriesOn) {
  LogCapture log;
  SolutionGraph g;
  // After A and B the state is {C}, so the second A finds nothing to remove. The error lists what
  // is left, one line per object.
  g.Initialize(*Solution({MakeRun({"A", "B", "A", "C"})}));
  auto errors = log.Texts(LogLevel::Error);
  EXPECT_EQ(errors, (std::vector<std::string>{"No target A in the current state. Current state:",
                                              "-- name: C, hash: CQuindle/Flat"}));
  EXPECT_TRUE(log.Contains("---"));
  EXPECT_EQ(log.Lines().front().text, "---");
  // The chain goes on from {C} to {} as if the repeat were not there.
  EXPECT_EQ(g.NodeCount(), 4u);
  // Two steps down from the root, after A and then B, is the {C} state where the repeat was met.
  const SolutionNode* n = g.root->children[0]->children[0];
  ASSERT_EQ(n->children.size(), 1u);
  EXPECT_TRUE(n->children[0]->objects.empty());
}

// A build asked to stop (its level was left) stops before the next run and
// says so; one never asked builds every run.
TEST(SolutionGraphTest, ABuildAskedToStopEndsBeforeTheNextRun) {
  auto solution = Solution({MakeRun({"A", "B"}), MakeRun({"B", "A"}), MakeRun({"A", "C"})});
  int asked = 0;
  SolutionGraph g;
  EXPECT_FALSE(g.Initialize(*solution, [&] { return ++asked > 1; }));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(g.NodeCount(), 3u);  // the root and the first run's two states
  SolutionGraph whole;
  EXPECT_TRUE(whole.Initialize(*solution, [] { return false; }));
  EXPECT_EQ(whole.NodeCount(), 5u);  // + {A, C} after B (meeting {C}) and {B} after A then C
}

// The root's objects come from the moves, so runs without any leave it empty, and no move means no
// child.
TEST(SolutionGraphTest, RunsWithoutMovesGiveABareRoot) {
  SolutionGraph g;
  g.Initialize(*Solution({MakeRun({}), MakeRun({})}));
  EXPECT_TRUE(g.root->objects.empty());
  EXPECT_TRUE(g.root->children.empty());
  EXPECT_EQ(g.NodeCount(), 1u);
}

// FullyContains asks whether the first set lies within the second, so {A,B} against {A,B,C} is
// true and the reverse false. An empty set matches only another empty one. FullOverlap needs the
// same hashes on both sides, in whatever order.
TEST(SolutionGraphTest, FullyContainsAndFullOverlap) {
  LevelObjectSet empty, ab = SetOf({"A", "B"}), ba = SetOf({"B", "A"}), abc = SetOf({"A", "B", "C"});
  EXPECT_TRUE(SolutionGraph::FullyContains(empty, empty));
  EXPECT_FALSE(SolutionGraph::FullyContains(empty, ab));  // although nothing of the empty set is missing
  EXPECT_FALSE(SolutionGraph::FullyContains(ab, empty));
  EXPECT_TRUE(SolutionGraph::FullyContains(ab, abc));
  EXPECT_FALSE(SolutionGraph::FullyContains(abc, ab));
  EXPECT_TRUE(SolutionGraph::FullOverlap(ab, ba));
  EXPECT_FALSE(SolutionGraph::FullOverlap(ab, abc));
  LevelObjectSet renamed;
  renamed.Add(LevelObject("x", "AQuindle/Flat", "m"));
  renamed.Add(LevelObject("y", "BQuindle/Flat"));
  EXPECT_TRUE(SolutionGraph::FullOverlap(ab, renamed));
}

namespace {

// Every node reachable from `root`, breadth first, as "state -> child states"
// lines: equal texts mean the same states with the same edges in the same order.
template <class Node>
std::string Describe(const Node* root) {
  std::string out;
  std::deque<const Node*> queue{root};
  // The root counts as seen from the start, so no node is queued twice even where several parents
  // lead to it.
  std::set<const Node*> seen{root};
  // Members are written in set order, so two states with the same objects in another order give
  // different texts.
  auto text = [](const LevelObjectSet& s) {
    std::string t = "{";
    for (const auto& o : s) t += o.nameText() + " ";
    return t + "}";
  };
  while (!queue.empty()) {
    const Node* n = queue.front();
    queue.pop_front();
    out += text(n->objects) + " ->";
    // A child is written for each edge, even when it was already seen, so shared nodes still show
    // all their parents.
    for (const Node* c : n->children) {
      out += " " + text(c->objects);
      if (seen.insert(c).second) queue.push_back(c);
    }
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(SolutionGraphTest, IndexedStatesGiveTheGraphOfTheWalk) {
  LogCapture log;  // the repeated targets' lines
  const struct { int runs, targets; } sizes[] = {{1, 1}, {5, 3}, {40, 6}, {120, 8}, {200, 12}};
  for (const auto& size : sizes)
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      LevelSolution solution = solution_reference::GeneratedSolution(size.runs, size.targets, seed);
      SolutionGraph indexed;
      indexed.Initialize(solution);
      solution_reference::WalkGraph walk(solution);
      SCOPED_TRACE(std::to_string(size.runs) + " runs of " + std::to_string(size.targets) + ", seed " +
                   std::to_string(seed));
      EXPECT_EQ(indexed.NodeCount(), walk.nodes.size());
      EXPECT_EQ(Describe(indexed.root), Describe(walk.nodes[0].get()));
    }
}

// States reached by different removal orders may hold their members in different orders, so the
// hash must not depend on order for them to meet in one node. The unequal pairs hold for these
// sets; different states can in principle share a hash, so equal hashes alone do not prove equal
// states.
TEST(SolutionGraphTest, StateHashIgnoresOrder) {
  EXPECT_EQ(SolutionGraph::StateHash(SetOf({"A", "B"})), SolutionGraph::StateHash(SetOf({"B", "A"})));
  EXPECT_NE(SolutionGraph::StateHash(SetOf({"A", "B"})), SolutionGraph::StateHash(SetOf({"A", "C"})));
  EXPECT_NE(SolutionGraph::StateHash(SetOf({"A"})), SolutionGraph::StateHash(SetOf({"A", "B"})));
}

// The hash is 64-bit and computed the same way on every target: in a 32-bit
// build (the browser's), a hash built on size_t put every state of one size
// in one bucket, and the graph build walked them all.
TEST(SolutionGraphTest, StateHashSpreadsStatesOfOneSizeOverAllSixtyFourBits) {
  static_assert(std::is_same_v<decltype(SolutionGraph::StateHash(LevelObjectSet{})), std::uint64_t>);
  std::set<std::uint64_t> hashes;
  std::set<std::uint32_t> highHalves;
  for (int i = 0; i < 2000; ++i) {
    const std::string a = "T" + std::to_string(i), b = "U" + std::to_string(i * 7);
    const std::uint64_t h = SolutionGraph::StateHash(SetOf({a.c_str(), b.c_str()}));
    hashes.insert(h);
    highHalves.insert(static_cast<std::uint32_t>(h >> 32));
  }
  EXPECT_EQ(hashes.size(), 2000u);
  EXPECT_GT(highHalves.size(), 1990u);
}
