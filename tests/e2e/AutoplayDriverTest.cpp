// Autoplay in process, through a game controller that lists two levels: it
// plays the first level, follows the controller into the second and plays
// that one by its own solution resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/TinyRoom.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/devtools/AutoplayDriver.h"
#include "engine/scene/internal/SceneManagerInternal.h"

namespace fs = std::filesystem;
using namespace engine;

// Builds a throwaway assets folder, has the separate solver program write a solution for each
// level, then steps a runtime by hand until the driver reports that it is finished.
TEST(AutoplayDriverTest, FollowsTheGameControllerIntoTheNextLevel) {
  std::string root = ::testing::TempDir() + "quindle_autoplay_assets";
  // A failed ASSERT returns before the clean-up at the end, so a folder left by such a run is
  // cleared here first.
  fs::remove_all(root);
  fs::create_directories(root + "/scenes");
  fs::create_directories(root + "/resources/LevelSolutions");
  for (const char* sub : {"materials", "shaders"})
    fs::copy(std::string(QUINDLE_SOURCE_DIR) + "/assets/" + sub, root + "/" + sub, fs::copy_options::recursive);
  nlohmann::json controller = {
      {"type", "GameController"},
      {"fields",
       {{"levels", {{{"_Scene", {{"m_SceneName", "TinyA"}}}}, {{"_Scene", {{"m_SceneName", "TinyB"}}}}}},
        {"outroScene", {{"m_SceneName", "Outro"}}}}}};
  // Each temporary stream closes at the end of its statement, so the scenes are fully on disk
  // before the solver process reads them.
  std::ofstream(root + "/scenes/TinyA.json") << e2e::TinyRoomJson("Teal", nlohmann::json::array({controller}));
  std::ofstream(root + "/scenes/TinyB.json") << e2e::TinyRoomJson();
  std::ofstream(root + "/scenes/Outro.json") << "{\"objects\": []}";
  for (const char* level : {"TinyA", "TinyB"}) {
    std::string cmd = std::string(QUINDLE_BINARY_DIR) + "/quindle-solve --quiet --max-runs 1 --scene-file " + root +
                      "/scenes/" + level + ".json --out " + root + "/resources/LevelSolutions/" + level +
                      ".json >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << level;
  }

  LogCapture log;
  {
    Runtime rt;
    rt.SetAssetsRoot(root);
    EngineServices::Install(rt);
    SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadByName("TinyA"));
    // No solution path is set in the options; the solutions written above are stored under each
    // level's own name.
    AutoplayDriver driver(rt, {});
    // At most 5400 frames, 90 seconds of game time, so a stuck driver fails the next check instead
    // of hanging.
    for (int f = 0; f < 60 * 90 && !driver.finished(); ++f) rt.Step(1 / 60.f);
    ASSERT_TRUE(driver.finished());
    EXPECT_EQ(driver.status(), AutoplayDriver::kCompleted) << driver.message();
    EXPECT_EQ(driver.levelsCompleted(), 2);
    // The driver finishes with the last level still active, not the outro.
    EXPECT_EQ(rt.scenes().activeSceneName(), "TinyB");
    EXPECT_TRUE(log.Contains("autoplay: scene TinyB completed (2 levels)"));
    EXPECT_TRUE(log.ContainsSubstring("autoplay: scene TinyB: playing run 0"));
  }
  // The inner block has already destroyed the runtime that used this folder.
  fs::remove_all(root);
}
