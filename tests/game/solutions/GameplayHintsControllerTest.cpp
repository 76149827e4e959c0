// The hint controller: loading the level's solution (missing, malformed,
// empty), the graph built on a worker and handed over, following removals,
// the hints it gives with their log entries, and the similar-state fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/solutions/GameplayHintsController.h"
#include "game/solutions/SolutionFixtures.h"
#include "game/targets/RemovalTarget.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
using namespace solutions_test;

namespace {

std::vector<std::string>* g_hints = nullptr;  // hinted names; "(none)" for no object
void RecordHint(const LevelObject* o) {
  if (g_hints) g_hints->push_back(o ? o->nameText() : "(none)");
}

class HintsTest : public ::testing::Test {
 protected:
  HintsTest() {
    g_hints = &hints;
    GameEvents::OnHintProvided.Subscribe(&RecordHint);
    auto scene = std::make_unique<Scene>("Tutorial Level7");
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(scene));
    shader = std::make_shared<Shader>("Quindle/Flat", std::vector<Shader::Property>{});
  }
  ~HintsTest() override {
    GameEvents::OnHintProvided.Unsubscribe(&RecordHint);
    g_hints = nullptr;
  }

  // A removal target whose robust hash is that of Obj(name). Its object stays
  // inactive: only its identity is used.
  RemovalTarget* Target(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(shader));
    return go->AddComponent<RemovalTarget>();
  }
  void Remove(GameplayHintsController* c, const std::string& name) {
    ReceiverSet receivers;
    c->HandleTargetRemoved(Target(name), receivers);
  }

  // A controller with `solution` (nullptr: load by resource path), started,
  // with its graph handed over.
  GameplayHintsController* Controller(std::shared_ptr<LevelSolution> solution, bool waitForGraph = true) {
    GameObject* go = GameObject::Create("Hints");
    auto* c = go->AddComponent<GameplayHintsController>();
    c->solution = std::move(solution);
    rt.Step(1 / 60.f);  // Start: queue the build
    if (waitForGraph) WaitForGraph(c);
    return c;
  }
  void WaitForGraph(GameplayHintsController* c) {
    c->WaitForGraphInternal();
    c->AcceptGraphInternal();
    ASSERT_NE(c->graph(), nullptr);
  }

  Runtime rt;
  LogCapture log;
  std::vector<std::string> hints;
  std::shared_ptr<Shader> shader;
};

}  // namespace

TEST_F(HintsTest, FirstHintNamesTheFirstRunsFirstTargetAndRepeats) {
  auto* c = Controller(Solution({MakeRun({"A", "B"}), MakeRun({"B", "A"})}));
  EXPECT_TRUE(log.Contains("Successfully loaded solution file with 2 runs."));
  EXPECT_EQ(c->current(), c->graph()->root);
  c->ShowHint();
  c->ShowHint();  // no removal between: the same hint
  EXPECT_EQ(hints, (std::vector<std::string>{"A", "A"}));
  std::string entry = std::string("Showing a hint. Current state (2 objects):\n") +
                      "\tName: A, hash: AQuindle/Flat\n\tName: B, hash: BQuindle/Flat\n" +
                      "\nNext state objects (1 objects):\n\tName: B, hash: BQuindle/Flat\n";
  EXPECT_EQ(log.Count(entry), 2u);
  EXPECT_TRUE(log.Contains("Hint LevelObject is (null? False) LevelObject, name: A."));
}

TEST_F(HintsTest, RemovalsMoveTheCurrentStateAlongTheRunTheyFollow) {
  auto* c = Controller(Solution({MakeRun({"A", "B", "C"}), MakeRun({"B", "C", "A"})}));
  Remove(c, "B");  // the second run's first move
  c->ShowHint();
  Remove(c, "C");
  c->ShowHint();
  EXPECT_EQ(hints, (std::vector<std::string>{"C", "A"}));
  // A removal no child accounts for (X is in no state) lets the first child
  // through; one every child still holds leaves the state alone.
  auto* d = Controller(Solution({MakeRun({"A", "B"}), MakeRun({"A", "C"})}));
  Remove(d, "A");
  const auto* afterA = d->current();
  Remove(d, "A");  // both children lack A: the first is taken
  EXPECT_EQ(d->current(), afterA->children[0]);
}

TEST_F(HintsTest, AStaleStateStillHintsItsFirstChild) {
  auto* c = Controller(Solution({MakeRun({"A", "B"})}));
  const auto* root = c->current();
  Remove(c, "B");  // every child still holds B: the state stays
  EXPECT_EQ(c->current(), root);
  EXPECT_FALSE(log.ContainsSubstring("Current solution node is null."));
  c->ShowHint();
  EXPECT_EQ(hints, std::vector<std::string>{"A"});
}

TEST_F(HintsTest, AtTheEndOfARunTheFallbackFindsOnlyEndStates) {
  auto* c = Controller(Solution({MakeRun({"A"}), MakeRun({"B", "C"})}));
  Remove(c, "A");
  ASSERT_TRUE(c->current()->children.empty());
  c->ShowHint();
  EXPECT_TRUE(log.Contains("Can't find a valid solution, looking for a similar one."));
  EXPECT_TRUE(log.Contains("Found a similar solution."));
  EXPECT_TRUE(hints.empty());
  // The similar state is an end state of its own: the walk continues from it.
  ASSERT_NE(c->current(), nullptr);
  EXPECT_TRUE(c->current()->children.empty());
}

TEST_F(HintsTest, TheFallbackTakesTheFirstSimilarStateBreadthFirst) {
  // Root {A, B} -> {B} (run 1 ends) and -> {A} -> {} (run 2). From {} the
  // search meets {B} first: also without children, so similar.
  auto* c = Controller(Solution({MakeRun({"A"}), MakeRun({"B", "A"})}));
  Remove(c, "B");
  Remove(c, "A");
  ASSERT_TRUE(c->current()->objects.empty());
  c->ShowHint();
  ASSERT_NE(c->current(), nullptr);
  EXPECT_EQ(c->current(), c->graph()->root->children[0]);
  EXPECT_EQ(c->current()->objects.size(), 1u);
  EXPECT_TRUE(log.Contains("Found a similar solution."));
  EXPECT_TRUE(hints.empty());
}

TEST_F(HintsTest, RemovalDuringTheBuildIsNotCountedLater) {
  if (!ThreadPool::kHasThreads) GTEST_SKIP() << "a build without threads makes the graph inside the first frame";
  rt.clock().fixedStep = false;  // real time: the frame never waits for the worker
  // One worker, held busy until the removal has been made.
  auto* pool = rt.SetService(std::make_unique<ThreadPool>(1));
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  pool->Submit([gate] { gate.wait(); });
  auto* c = Controller(Solution({MakeRun({"A", "B"})}), false);
  EXPECT_EQ(c->graph(), nullptr);
  EXPECT_EQ(c->current(), nullptr);
  Remove(c, "A");
  EXPECT_TRUE(log.Contains("Current solution node is null."));
  c->ShowHint();
  EXPECT_TRUE(log.Contains("Can't find a similar solution."));
  EXPECT_TRUE(hints.empty());
  release.set_value();
  WaitForGraph(c);
  // The graph arrives with its root as the current state, A still in it.
  EXPECT_EQ(c->current(), c->graph()->root);
  c->ShowHint();
  EXPECT_EQ(hints, std::vector<std::string>{"A"});
}

// The player leaves a level before its graph is built: its build is dropped
// and the next level's build runs at once after whatever was already running.
// The worker is held busy while the first level starts and goes.
TEST_F(HintsTest, ALevelLeftBeforeItsGraphIsBuiltDropsTheBuild) {
  if (!ThreadPool::kHasThreads) GTEST_SKIP() << "a build without threads makes the graph inside the first frame";
  rt.clock().fixedStep = false;
  auto* pool = rt.SetService(std::make_unique<ThreadPool>(1));
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  pool->Submit([gate] { gate.wait(); });
  auto* left = Controller(Solution({MakeRun({"A", "B"}), MakeRun({"B", "A"})}), false);
  GameObject::DestroyImmediate(left->gameObject());
  auto* next = Controller(Solution({MakeRun({"C"})}), false);
  release.set_value();
  WaitForGraph(next);
  EXPECT_EQ(next->graph()->NodeCount(), 2u);
  pool->Shutdown();  // every job has run: the dropped one said so once
  EXPECT_EQ(log.Count("hints: the solution graph of a level already left was dropped"), 1u);
  EXPECT_EQ(log.Count("Successfully loaded solution file with 1 runs."), 1u);
  EXPECT_EQ(log.Count("Successfully loaded solution file with 2 runs."), 0u);
}

// Under the fixed step the first frame takes the graph however slow the
// worker is, so a headless run does not depend on the machine's timing.
TEST_F(HintsTest, UnderTheFixedStepTheGraphArrivesInTheFirstFrame) {
  auto* pool = rt.SetService(std::make_unique<ThreadPool>(1));
  pool->Submit([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  auto* c = Controller(Solution({MakeRun({"A", "B"})}), false);
  ASSERT_NE(c->graph(), nullptr);
  EXPECT_EQ(c->current(), c->graph()->root);
  Remove(c, "A");
  EXPECT_FALSE(log.Contains("Current solution node is null."));
  c->ShowHint();
  EXPECT_EQ(hints, std::vector<std::string>{"B"});
}

TEST_F(HintsTest, HandOffHappensInTheFrameLoop) {
  auto* c = Controller(Solution({MakeRun({"A"})}), false);
  c->WaitForGraphInternal();
  rt.Step(1 / 60.f);
  ASSERT_NE(c->graph(), nullptr);
  EXPECT_EQ(c->current(), c->graph()->root);
  EXPECT_EQ(log.Count("Successfully loaded solution file with 1 runs."), 1u);
}

TEST_F(HintsTest, SolutionResourcesMissingMalformedOrEmpty) {
  namespace fs = std::filesystem;
  std::string root = ::testing::TempDir() + "quindle_hints_assets";
  fs::remove_all(root);
  fs::create_directories(root + "/resources/LevelSolutions");
  rt.SetAssetsRoot(root);
  struct Case {
    const char* file;  // nullptr: no file
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr,
       {"Resources: no resource \"LevelSolutions/Level7\" under assets/resources",
        "The level will not have hints. Could not find solution file at LevelSolutions/Level7"}},
      {"{\"runs\": [{\"moves\": [{\"target\": {}}]}]}",
       {"solution resources/LevelSolutions/Level7.json: /runs/0/moves/0/target/hash: missing",
        "The level will not have hints. Could not find solution file at LevelSolutions/Level7"}},
      {"{\"runs\": []}",
       {"Loaded solution file from LevelSolutions/Level7", "The solution file is empty. Scene: Tutorial Level7"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh asset cache for each case: the database caches by path.
    Runtime local;
    local.SetAssetsRoot(root);
    SceneManagerInternal::SetActiveScene(local.scenes(), std::make_unique<Scene>("Tutorial Level7"));
    fs::remove(root + "/resources/LevelSolutions/Level7.json");
    if (c.file) std::ofstream(root + "/resources/LevelSolutions/Level7.json") << c.file;
    log.Clear();
    hints.clear();
    GameObject* go = GameObject::Create("Hints");
    auto* hc = go->AddComponent<GameplayHintsController>();
    local.Step(1 / 60.f);
    std::vector<std::string> got;
    for (const auto& l : log.Lines()) got.push_back(l.text);
    EXPECT_EQ(got, c.lines) << "case " << n;
    EXPECT_FALSE(hc->enabled());
    // Disabled: removals are ignored; a hint ends in the failed fallback.
    ReceiverSet receivers;
    hc->HandleTargetRemoved(Target("A"), receivers);
    EXPECT_FALSE(log.ContainsSubstring("Current solution node is null."));
    hc->ShowHint();
    EXPECT_TRUE(log.Contains("Can't find a similar solution."));
    EXPECT_TRUE(hints.empty());
    ++n;
  }
  fs::remove_all(root);
}
