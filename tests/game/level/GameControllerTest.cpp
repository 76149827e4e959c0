// The game controller across three small level scenes, a tutorial listed for
// the second and an outro: the scenes it opens, when, and every preference
// key it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// A plain function is subscribed, with no object to hold its count, so the count is a global that
// the fixture sets back to zero for each test.
int g_opened = 0;
void CountOpen() { ++g_opened; }

// Leaves m_SceneAsset at its default. That matters because levels are looked up by both members,
// so two fields made here with one name are equal.
SceneField Field(const std::string& name) {
  SceneField f;
  f.m_SceneName = name;
  return f;
}

// Gives each test a controller listing three levels, over bare scene files that hold a single
// object. Nothing in those scenes plays a level, so the tests raise the completion events
// themselves and watch the active scene, the log and the preferences.
class GameControllerTest : public ::testing::Test {
 protected:
  GameControllerTest() {
    namespace fs = std::filesystem;
    // The test's name keeps the folders of different tests apart, and clearing the folder first
    // removes what an aborted run left behind.
    root = ::testing::TempDir() + "quindle_gamecontroller_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root + "/scenes");
    for (const char* s : {"LevelA", "LevelB", "LevelC", "TutB", "TutB2", "Outro", "Menu"})
      std::ofstream(root + "/scenes/" + std::string(s) + ".json") << "{\"objects\": [{\"name\": \"Room\"}]}";
    rt.SetAssetsRoot(root);
    EngineServices::Install(rt);
    g_opened = 0;
    GameEvents::OnLevelOpenTriggered.Subscribe(&CountOpen);
    // The starting scene is made in memory under a name that is not in the level list, so the
    // tests begin outside every level.
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Menu"));
    GameObject* go = GameObject::Create("GameController");
    gc = go->AddComponent<GameController>();
    for (const char* l : {"LevelA", "LevelB", "LevelC"}) gc->levels.push_back({Field(l), {}});
    gc->tutorials.push_back({Field("TutB"), Field("LevelB")});
    gc->tutorials.push_back({Field("TutB2"), Field("LevelB")});  // never used: the first match wins
    gc->outroScene = Field("Outro");
    // Set to the other mode on purpose: the static keeps its value between tests, and only a
    // changed value shows that starting a level sets it.
    TutorialController::_Mode = TutorialController::TutorialSceneMode::OpenNextTutorialOnComplete;
    rt.Step(1 / 60.f);  // Start
  }
  ~GameControllerTest() override {
    // The event outlives the fixture, so a handler left on it would be added again by the next
    // test and count each opening twice.
    GameEvents::OnLevelOpenTriggered.Unsubscribe(&CountOpen);
    std::filesystem::remove_all(root);
  }

  std::string Active() { return rt.scenes().activeSceneName(); }
  // Runs `seconds` of frames.
  void Run(float seconds) { rt.RunFor(seconds); }
  Preferences& prefs() { return Preferences::Current(); }
  // These two take the place of a level's progress controller: first the registered completion,
  // which saves, then the end of its animation, which moves on.
  void Complete() { GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered); }
  void AnimationFinished() { GameEvents::Invoke(GameEvents::OnLevelCompleteAnimationFinished); }

  std::string root;
  Runtime rt;
  LogCapture log;
  // Not owned here. It stays usable after a scene load because the controller survives loads.
  GameController* gc = nullptr;
};

}  // namespace

TEST_F(GameControllerTest, PlaysThroughTheLevelsTheTutorialAndTheOutro) {
  const std::string started = PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY;
  const std::string completed = PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY;
  GameController::StartFirstLevel();
  EXPECT_TRUE(log.Contains("Animating in to level LevelA"));
  EXPECT_EQ(g_opened, 1);
  // The default of -9 is never written by the game, so a missing key cannot pass for index 0 or
  // for the -1 of an unlisted level.
  EXPECT_EQ(prefs().GetInt(started, -9), 0);
  EXPECT_EQ(TutorialController::_Mode, TutorialController::TutorialSceneMode::OpenNextSceneOnComplete);
  Run(1.4f);
  EXPECT_EQ(Active(), "Menu");  // the load waits 1.5 s for the fade
  Run(0.2f);
  EXPECT_EQ(Active(), "LevelA");
  ASSERT_NE(GameController::_levels, nullptr);  // the controller survived the load
  EXPECT_EQ(GameController::_levels->size(), 3u);

  Complete();
  EXPECT_EQ(prefs().GetInt(completed, -9), 0);
  EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::GetLevelCompletedKey("LevelA"), -9), 1);
  AnimationFinished();  // LevelB has a tutorial: it comes first
  EXPECT_TRUE(log.Contains("Starting next level."));
  // The index stored is that of LevelB, although the scene about to open is its tutorial.
  EXPECT_EQ(prefs().GetInt(started, -9), 1);
  Run(1.6f);
  EXPECT_EQ(Active(), "TutB");

  // Completing the tutorial saves progress under its own name too; its
  // animation end finds no listed level and does nothing.
  Complete();
  EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::GetLevelCompletedKey("TutB"), -9), 1);
  // The index comes from the last level started, not from the active scene: TutB is in no level
  // list, yet 1 is recorded.
  EXPECT_EQ(prefs().GetInt(completed, -9), 1);
  int opened = g_opened;
  AnimationFinished();
  Run(1.6f);
  EXPECT_EQ(Active(), "TutB");
  EXPECT_EQ(g_opened, opened);

  // The last level opens the outro, never the first level again.
  GameController::AnimateIntoLevel((*GameController::_levels)[2]);
  Run(1.6f);
  EXPECT_EQ(Active(), "LevelC");
  Complete();
  AnimationFinished();
  // One opening for entering LevelC by hand, one for the outro.
  EXPECT_EQ(g_opened, opened + 2);
  Run(1.6f);
  EXPECT_EQ(Active(), "Outro");

  std::vector<std::string> keys = prefs().Keys();
  // The whole key list is compared, so a stray key fails the test too. LevelB has no key of its
  // own because only its tutorial was completed.
  std::vector<std::string> want = {completed, started, PlayerPrefsConstants::GetLevelCompletedKey("LevelA"),
                                   PlayerPrefsConstants::GetLevelCompletedKey("LevelC"),
                                   PlayerPrefsConstants::GetLevelCompletedKey("TutB")};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);
  EXPECT_EQ(prefs().GetInt(completed, -9), 2);
  EXPECT_EQ(prefs().GetInt(started, -9), 2);
}

TEST_F(GameControllerTest, LastLevelCompletedOnlyGrows) {
  const std::string started = PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY;
  const std::string completed = PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY;
  struct Case {
    int started;    // -100: absent
    int completed;  // -100: absent
    int want;       // -100: absent afterwards
  } cases[] = {{2, -100, 2}, {1, 3, 3}, {-100, -100, -100}, {-1, -100, -100}, {0, -1, 0}};
  // The stored index becomes the larger of the two: started 1 with completed 3 stays 3, started 0
  // with completed -1 gives 0. A started index that is absent or -1 writes nothing.
  for (const auto& c : cases) {
    prefs().DeleteAll();
    if (c.started != -100) prefs().SetInt(started, c.started);
    if (c.completed != -100) prefs().SetInt(completed, c.completed);
    Complete();
    if (c.want == -100) EXPECT_FALSE(prefs().HasKey(completed)) << c.started << "," << c.completed;
    else EXPECT_EQ(prefs().GetInt(completed, -9), c.want) << c.started << "," << c.completed;
    // The key named after the active scene is written in each case, even where the index is left
    // alone.
    EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::GetLevelCompletedKey("Menu"), -9), 1);
  }
}

TEST_F(GameControllerTest, ResumeRestartAndNewGame) {
  // In the menu: only the log line.
  gc->ResumeGame();
  EXPECT_TRUE(log.Contains("Starting next level."));
  EXPECT_FALSE(log.ContainsSubstring("Animating in to level"));

  // In the last level, resuming enters the first.
  rt.scenes().LoadScene("LevelC");
  rt.Step(1 / 60.f);
  ASSERT_EQ(Active(), "LevelC");
  // Resuming wraps round from index 2 to index 0, unlike the end of a completed last level, which
  // leads to the outro.
  gc->ResumeGame();
  EXPECT_TRUE(log.Contains("Animating in to level LevelA"));
  Run(1.6f);
  EXPECT_EQ(Active(), "LevelA");

  // Restart re-enters the active level; a level not in the list is still
  // entered, with -1 as its index.
  GameController::Restart();
  EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, -9), 0);
  // The name matches a listed level but the asset does not, so the index is -1. The tutorial for
  // LevelB is found all the same, and TutB opens below.
  LevelIcon stray{Field("LevelB"), {}};
  stray._Scene.m_SceneAsset = "another asset";  // both members are compared
  GameController::AnimateIntoLevel(stray);
  EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, -9), -1);
  Run(1.6f);
  EXPECT_EQ(Active(), "TutB");

  prefs().SetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, 2);
  // Starting afresh drops the completed index and enters the first level, which stores 0 as
  // started in place of the -1 from above.
  gc->StartNewGame();
  EXPECT_FALSE(prefs().HasKey(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY));
  EXPECT_EQ(prefs().GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, -9), 0);
}

TEST_F(GameControllerTest, NoLevelsIsAnError) {
  // Emptied after Start has run, so the static call has to look at the component's current list.
  gc->levels.clear();
  GameController::StartFirstLevel();
  EXPECT_TRUE(log.Contains("No levels provided to the MenuController component"));
  EXPECT_EQ(g_opened, 0);
}
