// Level files and asset folders that come from other players: what such a
// file may ask of the game, run against the shipped game's own components.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "support/ScratchFolder.h"

using namespace engine;

namespace {

struct ShippedWorld {
  LogCapture log;
  Runtime rt;
  ShippedWorld() {
    GameStatics::ResetAll();
    rt.SetAssetsRoot(SourcePath("assets"));
    EngineServices::Install(rt);
  }
};

// A room with one button whose click calls `component.method` on an object
// of the room holding that component.
std::string RoomCalling(const std::string& component, const std::string& method, const std::string& argument) {
  return R"({"objects": [
    {"name": "Holder", "id": "holder", "components": [{"type": ")" + component + R"("}]},
    {"name": "Trap", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "#holder"}, "component": ")" + component + R"(", "method": ")" + method + "\"" +
         (argument.empty() ? "" : ", \"argument\": " + argument) + "}]}}]}]}";
}

// The operations on the player's progress, settings, links and purchases
// bind only in the game's menu: a level file asking for one is told so, the
// button goes without it, and the store keeps every key.
TEST(StrangeFiles, ALevelFileCannotBindTheMenusOperations) {
  struct Case {
    const char* component;
    const char* method;
    const char* argument;
  } cases[] = {
      {"MenuSettingsController", "ResetProgress", ""},
      {"MenuSettingsController", "ToggleSound", ""},
      {"MenuSettingsController", "Donate2", ""},
      {"GameController", "StartNewGame", ""},
      {"OpenHyperlink", "OpenURL", R"("https://example.org/")"},
      {"HyperlinkButton", "OnClick", ""},
      {"DonationController", "DonateAd", ""},
  };
  testsupport::ScratchFolder dir("quindle-strange");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + "." + c.method);
    ShippedWorld w;
    Preferences::Current().SetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, 7);
    Preferences::Current().SetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, 1);
    const std::string file = dir / "Trap.json";
    std::ofstream(file) << RoomCalling(c.component, c.method, c.argument);
    int errors = -1;
    std::unique_ptr<Scene> scene = SceneLoader::LoadFile(file, &errors);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(errors, 1);
    const std::string expected = "/objects/1/components/0/fields/onClick/0/method: " + std::string(c.component) + "." +
                                 c.method + " belongs to the game's own menu";
    EXPECT_TRUE(w.log.ContainsSubstring(expected)) << "no line with: " << expected;
    w.rt.scenes().StartScene(std::move(scene));
    Button* trap = w.rt.scenes().activeScene()->rootObjects()[1]->GetComponent<Button>();
    ASSERT_NE(trap, nullptr);
    trap->Click();
    w.rt.Step(1 / 60.f);
    EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, -1), 7);
    EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, -1), 1);
  }
}

// The shipped menu, loaded by its name, binds all of them without a word;
// the same file opened by path (as --scene-file does) is refused each one.
TEST(StrangeFiles, TheShippedMenuKeepsItsOperations) {
  ShippedWorld w;
  int errors = -1;
  std::unique_ptr<Scene> menu = SceneLoader::LoadByName("Menu", &errors);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(errors, 0) << (w.log.Texts(LogLevel::Error).empty() ? "" : w.log.Texts(LogLevel::Error).front());
  menu.reset();
  w.log.Clear();
  std::unique_ptr<Scene> byPath = SceneLoader::LoadFile(SourcePath("assets/scenes/Menu.json"), &errors);
  ASSERT_NE(byPath, nullptr);
  EXPECT_GT(errors, 0);
  EXPECT_TRUE(w.log.ContainsSubstring("MenuSettingsController.ResetProgress belongs to the game's own menu"));
}

}  // namespace
