// The boot scene: when a skip is taken, how long the finish lasts, what it
// does on its way (logo colour, screen fade) and which scene comes next.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "game/core/GameStatics.h"
#include "game/level/ScreenColorTransition.h"
#include "game/ui/StagingSceneController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Plays the boot scene from its first frame and records when things happen, then compares those
// moments with a table of timelines. Boot prepares a temporary assets folder, builds the scene,
// requests skips at the given times and returns a BootRun with the first time of each event. The
// tests read just that record, so no scene object has to outlive the run. Each call resets the
// game's statics and rebuilds the folder, which lets one test boot several times.
SceneField Field(const char* name) {
  SceneField f;
  f.m_SceneName = name;
  return f;
}

// A time of -1 means that the event never came; the loop also uses it to record the first
// occurrence and no later one.
struct BootRun {
  float loadedAt = -1;       // game time the next scene became active
  std::string next;          // its name
  float logoWhiteFrom = -1;  // first time the logo's green channel rose
  float fadeFrom = -1;       // first time the screen transition had coverage
};

// A boot scene at 60 frames a second: skips at the given times, run for `seconds`.
BootRun Boot(bool skippable, bool autoAdvance, std::vector<float> skips, bool tutorialDone, float seconds = 10) {
  GameStatics::ResetAll();
  LogCapture log;
  const std::string root =
      ::testing::TempDir() + "quindle_boot_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(root);
  fs::create_directories(root + "/scenes");
  for (const char* s : {"Menu", "Tutorial1"})
    std::ofstream(root + "/scenes/" + std::string(s) + ".json") << R"({"objects": []})";
  // The assets root points at the temporary folder, so the shaders have to be there before the
  // screen transition loads its own.
  fs::copy(std::string(QUINDLE_SOURCE_DIR) + "/assets/shaders", root + "/shaders", fs::copy_options::recursive);
  BootRun out;
  {
    // The runtime lives in an inner block, so it is gone before the folder is removed.
    Runtime rt;
    rt.SetAssetsRoot(root);
    EngineServices::Install(rt);
    SceneLoader::Install(rt.scenes());
    // This record is what sets a returning player apart from a new one.
    if (tutorialDone) Preferences::Current().SetInt("Quindle::1::TutorialCompleted::Tutorial1", 1);
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Boot"));
    GameObject* cam = GameObject::Create("Camera");
    auto* fade = cam->AddComponent<ScreenColorTransition>();
    fade->shader = AssetDatabase::Current().Load<Shader>("shaders/ScreenTransition.shader.json");
    GameObject* logoObject = GameObject::Create("Logo");
    auto* logo = logoObject->AddComponent<Image>();
    logo->SetColor(Color(0.2f, 0.2f, 0.3f, 1));
    auto* boot = GameObject::Create("Staging")->AddComponent<StagingSceneController>();
    boot->_Skippable = skippable;
    boot->_AutoAdvanceScene = autoAdvance;
    boot->_MenuScene = Field("Menu");
    boot->_TutorialScene = Field("Tutorial1");
    boot->_Logo = logo;
    boot->_PreventScreenSleep = true;
    // Loading the next scene destroys the logo and the camera. The handles then give null, where
    // plain pointers would dangle.
    Handle<Image> logoHandle(logo);
    Handle<ScreenColorTransition> fadeHandle(fade);
    size_t nextSkip = 0;
    const int frames = static_cast<int>(std::lround(seconds * 60));
    // Counts from 1, so `t` is the game time after the step: a skip at 1 s is requested just
    // before frame 60.
    for (int f = 1; f <= frames; ++f) {
      const float t = f / 60.0f;
      if (nextSkip < skips.size() && t >= skips[nextSkip] - 1e-4f) {
        // Looked up each time, because the controller may already have gone with its scene.
        if (auto* b = rt.scenes().FindObjectOfType<StagingSceneController>()) b->RequestSkip();
        ++nextSkip;
      }
      rt.Step(1 / 60.f);
      // The logo starts with a green of 0.2, so 0.21 is the first clear sign of it turning.
      if (Image* l = logoHandle.Get(); l && out.logoWhiteFrom < 0 && l->color().g > 0.21f) out.logoWhiteFrom = t;
      if (ScreenColorTransition* s = fadeHandle.Get(); s && out.fadeFrom < 0 && s->alpha > 0) out.fadeFrom = t;
      if (out.loadedAt < 0 && rt.scenes().activeSceneName() != "Boot") {
        out.loadedAt = t;
        out.next = rt.scenes().activeSceneName();
      }
    }
    EXPECT_FALSE(Application::Current()->GetScreenSleepAllowed());
  }
  fs::remove_all(root);
  return out;
}

TEST(StagingSceneControllerTest, SkipRulesAndFinishTimelines) {
  // The expected time is the moment the finish begins plus its length: 5 + 3 = 8 s by itself, 1 +
  // 1 = 2 s for a skip at 1 s. In the last case the skip at 2 s is refused and the one at 6 s is
  // taken, giving 6 + 1 = 7 s.
  struct Case {
    const char* name;
    bool skippable, autoAdvance;
    std::vector<float> skips;
    float loadedAt;  // -1: never
  } cases[] = {
      {"nobody skips: the logo stands 5 s, the finish 3 s", true, true, {}, 8},
      {"a skip at 1 s: a 1 s finish", true, true, {1}, 2},
      {"a second skip changes nothing", true, true, {1, 1.5f}, 2},
      {"not skippable: an early skip is refused", false, true, {1}, 8},
      {"not skippable: a skip after the auto advance began changes nothing", false, true, {6}, 8},
      {"no auto advance: the logo stays", true, false, {}, -1},
      {"no auto advance, not skippable: a late skip finishes", false, false, {2, 6}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootRun r = Boot(c.skippable, c.autoAdvance, c.skips, true);
    if (c.loadedAt < 0) {
      EXPECT_LT(r.loadedAt, 0);
      continue;
    }
    EXPECT_NEAR(r.loadedAt, c.loadedAt, 1.5f / 60);
    EXPECT_EQ(r.next, "Menu");
    // The logo turns in the last fifth of the finish; the screen fades from d - 0.2 s.
    const float d = c.loadedAt == 8 ? 3 : 1;
    // For a load at 8 s the finish lasts 3 s, so the logo turns at 7.4 s and the fade starts at
    // 7.8 s. For a load at 2 s both fall at 1.8 s.
    EXPECT_NEAR(r.logoWhiteFrom, c.loadedAt - 0.2f * d, 2.5f / 60);
    EXPECT_NEAR(r.fadeFrom, c.loadedAt - 0.2f, 2.5f / 60);
  }
}

TEST(StagingSceneControllerTest, ANewPlayerGoesToTheFirstTutorial) {
  // The skip at 0.5 s ends the boot at about 1.5 s, well within the 3 s run.
  EXPECT_EQ(Boot(true, true, {0.5f}, false, 3).next, "Tutorial1");
  EXPECT_EQ(Boot(true, true, {0.5f}, true, 3).next, "Menu");
}

}  // namespace
