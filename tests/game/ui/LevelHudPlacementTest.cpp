// Every shipped level and tutorial places the in-level UI, the outro its
// own, and each loads without one error line, with the menu's panels and
// every button call resolved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/GameStatics.h"
#include "game/ui/InGameMenuController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

std::string ScenesFolder() { return std::string(QUINDLE_SOURCE_DIR) + "/assets/scenes"; }

// The templates the scene places at its root.
std::vector<std::string> RootTemplates(const std::string& path) {
  std::ifstream in(path);
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> out;
  if (!doc.is_object() || !doc.contains("objects")) return out;
  for (const auto& o : doc["objects"])
    if (o.is_object() && o.contains("template") && o["template"].is_string()) out.push_back(o["template"]);
  return out;
}

}  // namespace

TEST(LevelHudPlacement, EveryLevelTutorialAndTheOutroCarryTheirHud) {
  const std::regex played("(Level|Tutorial)[0-9]+\\.json");
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ScenesFolder())) {
    const std::string file = entry.path().filename().string();
    std::vector<std::string> t = RootTemplates(entry.path().string());
    auto has = [&](const char* name) { return std::find(t.begin(), t.end(), name) != t.end(); };
    if (std::regex_match(file, played)) {
      ++levels;
      EXPECT_TRUE(has("resources/LevelHUD.json")) << file;
    } else if (file == "Outro.json") {
      EXPECT_TRUE(has("resources/OutroHUD.json")) << file;
    }
  }
  EXPECT_GE(levels, 4);  // the tutorials and at least one level
}

class LevelHudLoadTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelHudLoadTest, LoadsCleanWithItsPanelsAndButtonsBound) {
  GameStatics::ResetAll();
  Runtime rt;
  EngineServices::Install(rt);
  LogCapture log;
  int errors = 0;
  std::unique_ptr<Scene> scene = SceneLoader::LoadByName(GetParam(), &errors);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(errors, 0) << [&] {
    std::string all;
    for (const std::string& l : log.Texts(LogLevel::Error)) all += l + "\n";
    return all;
  }();
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(scene));
  auto* menu = rt.scenes().FindObjectOfType<InGameMenuController>(true);
  ASSERT_NE(menu, nullptr);
  // The outro plays by itself: nothing to pause, so neither HUD nor pause
  // strip (the player leaves by its own button or when the credits end).
  const bool outro = GetParam() == std::string("Outro");
  EXPECT_EQ(menu->_Hud.Get() != nullptr, !outro);
  EXPECT_EQ(menu->_PauseMenu.Get() != nullptr, !outro);
  EXPECT_EQ(menu->_FadeInHudAutomatically, !outro);
  EXPECT_EQ(menu->_MenuScene.SceneName(), "Menu");
  // Every button of the HUD and the pause menu does something.
  for (Button* b : menu->gameObject()->GetComponentsInChildren<Button>(true))
    EXPECT_FALSE(b->onClick.persistentCalls.empty()) << b->gameObject()->name();
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelHudLoadTest, ::testing::Values("Level1", "Tutorial3", "Outro"));
