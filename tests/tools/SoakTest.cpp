// The soak: its census sees what a scene leaves behind, its monitor turns
// differences into findings, and the game itself passes a soak of every
// shipped scene. Also what the soak found: work that outlived its scene.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "e2e/E2eSupport.h"
#include "engine/core/Runtime.h"
#include "engine/core/internal/TweenService.h"
#include "engine/core/Tweens.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "tools/soak/SoakMonitor.h"

using namespace engine;

namespace {

std::string SoakExe() { return std::string(QUINDLE_BINARY_DIR) + "/quindle-soak"; }

// A component that forgets to let go when its scene ends, in the way chosen.
struct Careless {
  bool keepObject = false, endlessTween = false;
};

class SoakCensusTest : public ::testing::Test {
 protected:
  SoakCensusTest() {
    GameStatics::ResetAll();
    EngineServices::Install(rt);
  }
  // Plays one scene that does `what`, leaves it for an empty one, counts.
  SoakCensus VisitAndLeave(const Careless& what) {
    rt.scenes().StartScene(std::make_unique<Scene>("Visit"));
    GameObject* go = GameObject::Create("Thing");
    if (what.keepObject) GameObject::DontDestroyOnLoad(GameObject::Create("Forgotten"));
    if (what.endlessTween) {
      auto value = std::make_shared<float>(0);
      Tweens::To([value] { return *value; }, [value](float v) { *value = v; }, 1.0f, 1).SetLoops(-1).SetTarget(go);
    }
    // Linked work ends with its object.
    Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 1).SetLoops(-1).SetLink(go);
    rt.RunFor(0.5f);
    rt.scenes().StartScene(std::make_unique<Scene>("Empty"));
    rt.RunFor(0.5f);
    return SoakMonitor::Take(rt);
  }
  Runtime rt;
};

}  // namespace

TEST_F(SoakCensusTest, SeesWhatAVisitLeavesBehind) {
  const SoakCensus clean = VisitAndLeave({});
  EXPECT_EQ(clean.objects, 0u);
  EXPECT_EQ(clean.tweens, 0);
  EXPECT_TRUE(clean.kept.empty());
  EXPECT_EQ(VisitAndLeave({}), clean) << "a clean visit leaves the census as it was";

  const SoakCensus tween = VisitAndLeave({.endlessTween = true});
  EXPECT_EQ(tween.tweens, 1);
  EXPECT_EQ(SoakCensus::Difference(clean, tween), "tweens 0 -> 1");

  const SoakCensus kept = VisitAndLeave({.keepObject = true});
  EXPECT_EQ(kept.kept, "Forgotten(Transform)");
  EXPECT_EQ(kept.objects, 1u);
}

TEST(SoakMonitorTest, FindsDifferencesPerSetOfKeptObjects) {
  SoakMonitor m;
  SoakCensus base;
  base.objects = 1;
  base.components = 2;
  base.kept = "Game(Transform+GameController)";
  base.assetsCached = 10;
  base.assetsHeld = 4;
  EXPECT_EQ(m.Record("Boot", 1, base, 0, false), "");

  // Before warm-up the cache may grow (and cached materials hold shaders).
  SoakCensus moreAssets = base;
  moreAssets.assetsCached = 30;
  moreAssets.assetsHeld = 9;
  EXPECT_EQ(m.Record("Level1", 2, moreAssets, 0, false), "");
  EXPECT_EQ(m.Record("Level2", 3, moreAssets, 0, true), "") << "the first warm census sets the asset counts";

  // Another kept set (the menu's controller) is its own baseline.
  SoakCensus menu = moreAssets;
  menu.components = 3;
  menu.kept = "Game(Transform+GameController+LevelSelectController)";
  EXPECT_EQ(m.Record("Menu", 4, menu, 0, true), "");
  EXPECT_EQ(m.Record("Menu", 5, menu, 0, true), "");

  // After warm-up everything counts; a finding is said once per change.
  SoakCensus leak = moreAssets;
  leak.tweens = 2;
  leak.assetsCached = 31;
  EXPECT_FALSE(m.Matches(leak));
  EXPECT_EQ(
      m.Record("Level7", 6, leak, 0, true),
      "after Level7 (game time 6.00) the engine holds what the first census did not: tweens 0 -> 2, assets cached "
      "30 -> 31");
  EXPECT_TRUE(m.Matches(leak));
  EXPECT_EQ(m.Record("Level8", 7, leak, 0, true), "");
  EXPECT_EQ(m.findings().size(), 1u);

  // Objects piling up in the persistent scene make ever new sets.
  for (int i = 0; i < static_cast<int>(SoakMonitor::kMaxKeptSets) - 2; ++i) {
    SoakCensus pile = base;
    pile.kept += ", Pile" + std::to_string(i) + "(Transform)";
    EXPECT_EQ(m.Record("Level9", 8 + i, pile, 0, true), "");
  }
  SoakCensus pile = base;
  pile.kept += ", PileLast(Transform)";
  EXPECT_NE(m.Record("Level9", 20, pile, 0, true).find("form their 9th set"), std::string::npos);
}

// A day of censuses with a leak on every visit: the monitor keeps the latest
// samples and the first findings, counts the rest, and still judges the
// memory curve over all of them.
TEST(SoakMonitorTest, ItsOwnRecordStaysBoundedOverALongRun) {
  SoakMonitor m;
  SoakCensus c;
  for (int i = 0; i < 20'000; ++i) {
    c.tweens = i;  // one more tween left behind on every visit
    const int64_t rss = int64_t{i == 7'000 ? 34 : 32} * 1024 * 1024;
    m.Record("Level" + std::to_string(i % 24 + 1), i, c, rss, true);
  }
  EXPECT_EQ(m.visits(), 20'000u);
  EXPECT_EQ(m.recentSamples().size(), SoakMonitor::kRecentSamples);
  EXPECT_EQ(m.recentSamples().back().gameTime, 19'999);
  EXPECT_EQ(m.findings().size(), SoakMonitor::kMaxFindings);
  EXPECT_EQ(m.findingCount(), 19'999u);
  EXPECT_EQ(m.Growth(), 2 * 1024 * 1024);
  EXPECT_EQ(m.lastWarmBytes(), 32 * 1024 * 1024);
}

TEST(SoakMonitorTest, MemoryMayNotGrowAfterWarmUp) {
  constexpr int64_t MiB = int64_t{1024} * 1024;
  struct Case {
    std::vector<std::pair<bool, int64_t>> samples;  // warm, resident MiB/4
    int64_t growth;
    bool found;
  };
  const Case cases[] = {
      {{{false, 40 * MiB}, {true, 30 * MiB}, {true, 31 * MiB}, {true, 30 * MiB}}, 1 * MiB, false},
      {{{false, 10 * MiB}, {true, 30 * MiB}, {true, 31 * MiB}, {true, 33 * MiB}}, 3 * MiB, true},
      {{{false, 10 * MiB}, {false, 50 * MiB}}, 0, false},  // all warm-up: nothing to judge
  };
  for (const Case& c : cases) {
    SoakMonitor m;
    double t = 0;
    for (auto [warm, rss] : c.samples) m.Record("Level1", ++t, SoakCensus{}, rss, warm);
    EXPECT_EQ(m.Growth(), c.growth);
    EXPECT_EQ(!m.MemoryFinding().empty(), c.found) << m.MemoryFinding();
  }
}

// The tool over the scenes where it found work outliving its scene (the
// quote's letters in Level4, flashing parts from Level10 on, the outro's
// credits), for a minute of game time.
TEST(SoakRunTest, AMinuteOverTheScenesThatLeftWorkBehind) {
  const ProcessResult r =
      RunProcess(SoakExe(), {"--seconds", "60", "--scenes", "Boot,Menu,Tutorial1,Level4,Level12,Outro", "--visit",
                             "2,5", "--quiet", "--seed", "7"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("soak: nothing found"), std::string::npos) << r.output;
}

// Every shipped scene, visited in order and then at random.
TEST(SoakRunTest, EveryShippedScene) {
  const ProcessResult r = RunProcess(SoakExe(), {"--seconds", "400", "--visit", "3,12", "--quiet"});
  EXPECT_EQ(r.status, 0) << r.output;
  // (A run that ends before every scene was visited once says so as a finding.)
  EXPECT_NE(r.output.find("soak: nothing found"), std::string::npos) << r.output;
}

// Ctrl-C ends a long run at once, with the summary of what was played.
TEST(SoakRunTest, AnInterruptEndsTheRunWithItsSummary) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    execl(SoakExe().c_str(), SoakExe().c_str(), "--seconds", "1000000", "--quiet", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  std::string output;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping: " << output;
  EXPECT_NE(output.find("soak: stopped by a signal at "), std::string::npos) << output;
  EXPECT_NE(output.find("scene changes over"), std::string::npos) << output;
  EXPECT_NE(output.find("soak: resident memory after warm-up"), std::string::npos) << output;
}

TEST(SoakRunTest, RefusesBadOptions) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--seconds", "nan"},
                                               {"--scenes", "../etc/x"},
                                               {"--visit", "5,2"},
                                               {"--scenes", "Nowhere"}}) {
    const ProcessResult r = RunProcess(SoakExe(), args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args[1] << ": " << r.output;
  }
}

// The outro sends the player back to the menu when its credits end; a player
// who left it early for a level was sent out of that level too.
TEST_F(SoakCensusTest, LeavingTheOutroEarlyKeepsTheNextSceneWhereItIs) {
  // What Level1 runs of its own after 30 s (its teaching blinks go on until
  // a block is removed).
  ASSERT_TRUE(rt.scenes().StartScene("Level1"));
  rt.RunFor(30);
  const int ownTweens = TweenService::Current()->ActiveCount();
  ASSERT_TRUE(rt.scenes().StartScene("Outro"));
  rt.RunFor(2);
  ASSERT_TRUE(rt.scenes().StartScene("Level1"));
  rt.RunFor(30);  // past the end of the credits
  EXPECT_EQ(rt.scenes().activeSceneName(), "Level1");
  EXPECT_EQ(TweenService::Current()->ActiveCount(), ownTweens) << "nothing of the outro is still running";
}
