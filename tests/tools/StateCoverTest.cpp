// What the solver ships from a level's graph of states: winning runs that
// pass through every winnable state, the ways into dead ends, and the
// measure of a solution file against the graph; and the state keys the game
// and the solver share.
#include <gtest/gtest.h>

#include "game/solutions/SolutionFixtures.h"
#include "game/solutions/WinnableStates.h"
#include "tools/solve/StateCover.h"

namespace {

using namespace solutions_test;

// Targets A, B, C. From the start: A or B, which meet after both; C from
// the start, or after B alone, is a dead end; after A, C can still go too.
//   0 -A-> 1 -B-> 3 -C-> 7 (won)      0 -C-> 4 (dead)
//   0 -B-> 2 -A-> 3                   2 -C-> 6 (dead)
//   1 -C-> 5 -B-> 7
CoverGraph Fixture() {
  CoverGraph g;
  g.nodes.resize(8);
  for (auto& n : g.nodes) n.explored = true;
  g.nodes[7].won = true;
  auto edge = [&](int from, int to, const char* target) {
    g.nodes[static_cast<size_t>(from)].edges.push_back({to, {Move(target)}});
  };
  edge(0, 1, "A"), edge(0, 2, "B"), edge(0, 4, "C");
  edge(1, 3, "B"), edge(1, 5, "C"), edge(2, 3, "A"), edge(2, 6, "C");
  edge(3, 7, "C"), edge(5, 7, "B");
  return g;
}

std::string Order(const LevelRun& r) {
  std::string s;
  for (const auto& m : r.moves) s += m.target.nameText();
  return s;
}

// The nodes a run passes through, following its moves from the start.
std::vector<int> Walk(const CoverGraph& g, const LevelRun& run) {
  std::vector<int> path{0};
  for (const auto& m : run.moves)
    for (const auto& e : g.nodes[static_cast<size_t>(path.back())].edges)
      if (e.moves.front().target.hashText() == m.target.hashText()) {
        path.push_back(e.child);
        break;
      }
  return path;
}

}  // namespace

TEST(StateCover, CoveringRunsPassThroughEveryWinnableStateAndWin) {
  const CoverGraph g = Fixture();
  EXPECT_EQ(g.Winnable(), (std::vector<char>{1, 1, 1, 1, 0, 1, 0, 1}));
  const std::vector<LevelRun> runs = CoveringRuns(g, 100);
  // 2 and 5 lie on no common win: three runs, the first a shortest.
  ASSERT_EQ(runs.size(), 3u);
  std::vector<char> on(g.nodes.size(), 0);
  for (const LevelRun& r : runs) {
    EXPECT_TRUE(r.leadsToWin);
    const std::vector<int> path = Walk(g, r);
    ASSERT_EQ(path.size(), r.moves.size() + 1) << Order(r);
    EXPECT_TRUE(g.nodes[static_cast<size_t>(path.back())].won) << Order(r);
    for (int n : path) on[static_cast<size_t>(n)] = 1;
  }
  EXPECT_EQ(on, g.Winnable());
  EXPECT_EQ(CoveringRuns(g, 1).size(), 1u);

  // A level that cannot be won ships no winning run.
  CoverGraph stuck = g;
  stuck.nodes[7].won = false;
  EXPECT_TRUE(CoveringRuns(stuck, 100).empty());
}

TEST(StateCover, LosingRunsLeadIntoEachDeadEndTheShortWay) {
  const std::vector<LevelRun> runs = LosingRuns(Fixture(), 100);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Order(runs[0]), "C");
  EXPECT_EQ(Order(runs[1]), "BC");
  for (const LevelRun& r : runs) EXPECT_FALSE(r.leadsToWin);
  // A state never explored (a search cut short) is no known dead end.
  CoverGraph cut = Fixture();
  cut.nodes[6].explored = false;
  EXPECT_EQ(LosingRuns(cut, 100).size(), 1u);
}

TEST(StateCover, CoverageCountsWinnableStatesOnTheFilesWinningRuns) {
  const CoverGraph g = Fixture();
  const WinnableStates::Colours colours;
  struct Case {
    const char* name;
    std::vector<LevelRun> runs;
    int covered;
  };
  for (const Case& c : std::vector<Case>{
           {"the covering runs", CoveringRuns(g, 100), 6},
           {"a shortest win alone", {MakeRun({"A", "B", "C"})}, 4},
           {"two wins that meet", {MakeRun({"A", "B", "C"}), MakeRun({"B", "A", "C"})}, 5},
           {"a losing run covers nothing", {MakeRun({"A", "C", "B"}, false)}, 0},
       }) {
    SCOPED_TRACE(c.name);
    LevelSolution file;
    file.runs = c.runs;
    const Coverage cov = CheckCoverage(g, file, colours);
    EXPECT_EQ(cov.winnable, 6);
    EXPECT_EQ(cov.covered, c.covered);
    EXPECT_EQ(cov.confused, 0);
    EXPECT_EQ(cov.split, 0);
  }
}

// Where the moves do not tell two states apart, the game could not either:
// a lost state with a winnable one's key, or one state with two keys.
TEST(StateCover, StatesTheGameCannotTellApartAreCounted) {
  CoverGraph g = Fixture();
  g.nodes.push_back({});  // 8: A from the start again, but lost
  g.nodes[8].explored = true;
  g.nodes[0].edges.push_back({8, {Move("A")}});
  g.nodes[2].edges[0].moves = {Move("A", {"Wall"})};  // into 3 another way than 1 -B-> 3
  LevelSolution file;
  file.runs = CoveringRuns(g, 100);
  const Coverage cov = CheckCoverage(g, file, {});
  EXPECT_EQ(cov.confused, 1);
  EXPECT_EQ(cov.split, 1);
}

TEST(WinnableStates, KeysFollowTheColoursLeftNotTheWayThere) {
  WinnableStates::Colours colours;
  colours.removal = {{"A", {"ffffff", false}}, {"B", {"00ff00", false}}, {"T", {"888888", true}}};
  colours.start = {{"W", "ff0000"}, {"X", "00ff00"}, {"A", "ff0000"}};
  auto key = [&](const std::vector<std::pair<std::string, std::vector<std::string>>>& moves) {
    WinnableStates::State s;
    for (auto& [t, r] : moves) s.Apply(t, r, colours);
    return s.Key(colours);
  };
  // Order does not matter where the colours end the same.
  EXPECT_EQ(key({{"A", {"W"}}, {"B", {"X"}}}), key({{"B", {"X"}}, {"A", {"W"}}}));
  // Which wall took the colour does.
  EXPECT_NE(key({{"A", {"W"}}}), key({{"A", {"X"}}}));
  // A wall given back its start colour is as if untouched: B makes X green.
  EXPECT_EQ(key({{"B", {"X"}}}), key({{"B", {}}}));
  // A terminal removal leaves a target among its receivers as it is.
  EXPECT_EQ(key({{"T", {"A", "W"}}}), key({{"T", {"W"}}}));
  // The colour of a removed target is out of play.
  EXPECT_EQ(key({{"B", {"A"}}, {"A", {}}}), key({{"A", {}}, {"B", {}}}));
}
