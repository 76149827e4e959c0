// The settings menu: its panels, the sound and haptics toggles with their
// "off" graphics and stored values, the progress reset read back from the
// file, and replaying the tutorials.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/HapticFeedbackController.h"
#include "game/audio/MusicController.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/ui/MenuSettingsController.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Drives the settings menu through its public calls and checks panels, graphics, volume and stored
// values after each. SetUp builds a small scene in a temporary folder: the music and haptics
// controllers, the menu with three child panels, the two "off" graphics and one empty tutorial
// scene. Fades need game time, so tests call Run between an action and its check, while toggles
// are checked straight away. The preferences live in a file in that folder, which lets the reset
// test read what really reached the disk.
class MenuSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStatics::ResetAll();
    // The test's name is part of the folder, so the tests of this fixture do not share a
    // preferences file.
    root = ::testing::TempDir() + "quindle_settings_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root + "/scenes");
    // A scene with no objects is enough for the loader to open and make active.
    std::ofstream(root + "/scenes/Tutorial1.json") << R"({"objects": []})";
    prefsPath = root + "/prefs.json";
    rt = std::make_unique<Runtime>();
    rt->SetAssetsRoot(root);
    ServiceOptions options;
    // The store's path is handed over before any controller exists, so what they read and write
    // goes to this test's file.
    options.prefsPath = prefsPath;
    EngineServices::Install(*rt, options);
    SceneLoader::Install(rt->scenes());
    SceneManagerInternal::SetActiveScene(rt->scenes(), std::make_unique<Scene>("Menu"));
    GameObject* music = GameObject::Create("Music");
    music->AddComponent<AudioSource>();
    music->AddComponent<MusicController>();
    haptics = GameObject::Create("Haptics")->AddComponent<HapticFeedbackController>();
    settings = GameObject::Create("Settings")->AddComponent<MenuSettingsController>();
    menu = Panel("Menu", nullptr);
    reset = Panel("Reset", menu->gameObject());
    credits = Panel("Credits", menu->gameObject());
    donate = Panel("Donate", menu->gameObject());
    // The menu starts closed, which is why the first ToggleMenu opens it. The child panels keep
    // their own active flags under the inactive parent.
    menu->gameObject()->SetActive(false);
    audioOff = GameObject::Create("AudioOff")->AddComponent<Image>();
    hapticOff = GameObject::Create("HapticOff")->AddComponent<Image>();
    settings->_CanvasGroup = menu;
    settings->_ResetOptionsPanel = reset;
    settings->_CreditsPanel = credits;
    settings->_DonatePanel = donate;
    settings->_AudioDisabledModeGraphic = audioOff;
    settings->_HapticDisabledModeGraphic = hapticOff;
    settings->_FirstTutorialScene.m_SceneName = "Tutorial1";
    // The first frame runs with all references set; after it both "off" graphics are hidden, which
    // the toggle tests check before they toggle.
    Frame();
  }
  void TearDown() override {
    // The runtime goes first, so its services are down before their files are deleted.
    rt.reset();
    fs::remove_all(root);
  }
  CanvasGroup* Panel(const char* name, GameObject* parent) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<RectTransform>();
    return go->AddComponent<CanvasGroup>();
  }
  void Frame() { rt->Step(1 / 60.f); }
  void Run(float s) {
    for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) Frame();
  }
  // Parses without exceptions: a missing or broken file gives a discarded value, which the caller
  // can test for.
  nlohmann::json StoredFile() const {
    std::ifstream in(prefsPath);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
  }
  // Looks at the panel's own flag. A panel can be active here while the closed menu above it keeps
  // it off the screen, and the reset panel test relies on that difference.
  static bool Active(CanvasGroup* g) { return g->gameObject()->activeSelf(); }

  LogCapture log;
  std::unique_ptr<Runtime> rt;
  std::string root, prefsPath;
  MenuSettingsController* settings = nullptr;
  HapticFeedbackController* haptics = nullptr;
  CanvasGroup *menu = nullptr, *reset = nullptr, *credits = nullptr, *donate = nullptr;
  Image *audioOff = nullptr, *hapticOff = nullptr;
};

TEST_F(MenuSettingsTest, SoundToggleGoesFromAnyVolumeToSilenceAndBackToFull) {
  EXPECT_FALSE(audioOff->enabled()) << "sound starts on";
  AudioSystem::Current()->SetMasterVolume(0.5f);
  settings->ToggleSound();
  EXPECT_EQ(AudioSystem::Current()->GetMasterVolume(), 0);
  EXPECT_TRUE(audioOff->enabled());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, -1), 0);
  settings->ToggleSound();
  EXPECT_EQ(AudioSystem::Current()->GetMasterVolume(), 1) << "not back to 0.5";
  EXPECT_FALSE(audioOff->enabled());
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, -1), 1);
}

TEST_F(MenuSettingsTest, HapticToggleFlipsTheControllerAndItsGraphic) {
  EXPECT_FALSE(hapticOff->enabled());
  settings->ToggleHaptic();
  EXPECT_FALSE(haptics->isHapticEnabled);
  EXPECT_TRUE(hapticOff->enabled());
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, -1), 0);
  settings->ToggleHaptic();
  EXPECT_TRUE(haptics->isHapticEnabled);
  EXPECT_FALSE(hapticOff->enabled());
}

TEST_F(MenuSettingsTest, PanelsFadeAndCloseAsTheMenuAsks) {
  settings->ToggleMenu();
  EXPECT_TRUE(Active(menu));
  EXPECT_EQ(menu->alpha(), 0);
  Run(0.3f);
  // At 0.3 s the fade is under way and at 0.6 s it is over; the wide bounds leave the shape of the
  // curve free.
  EXPECT_GT(menu->alpha(), 0.2f);
  EXPECT_LT(menu->alpha(), 0.9f);
  Run(0.3f);
  EXPECT_NEAR(menu->alpha(), 1, 1e-4f);

  settings->ShowResetOptionsPanel();
  settings->ShowCredits();
  Run(0.6f);
  settings->HideMenu();
  Run(0.6f);
  EXPECT_FALSE(Active(menu));
  EXPECT_FALSE(Active(credits));
  EXPECT_TRUE(Active(reset)) << "only its own hide or a reset closes the reset panel";
  settings->ShowMenu();
  // No frame runs between ShowMenu and this check, so the panel is closed without a fade.
  EXPECT_FALSE(Active(reset)) << "the next ShowMenu closes it at once";
  EXPECT_FALSE(Active(credits));
  settings->ShowDonate();
  Run(0.6f);
  EXPECT_TRUE(Active(donate));
  settings->ToggleMenu();
  Run(0.6f);
  EXPECT_FALSE(Active(menu));
  EXPECT_FALSE(Active(donate));
}

TEST_F(MenuSettingsTest, ResetProgressEmptiesTheStoreOnDisk) {
  Preferences& p = Preferences::Current();
  p.SetInt(PlayerPrefsConstants::GetLevelCompletedKey("Level1"), 1);
  p.SetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, 3);
  p.SetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, 2);
  p.SetInt(PlayerPrefsConstants::LEVEL_COMPLETED_MAX_INDEX_KEY, 5);
  p.SetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, 0);
  // This key is not one of the shared constants, so an empty store afterwards shows that the reset
  // clears everything and not just a list of known keys.
  p.SetInt("HintReminderSeen", 2);
  // Saved first, so that the file holds six entries and the reset has something on disk to remove.
  ASSERT_TRUE(p.Save());
  ASSERT_EQ(StoredFile().size(), 6u) << StoredFile().dump();
  settings->ShowMenu();
  settings->ShowResetOptionsPanel();
  Run(0.6f);
  settings->ResetProgress();
  Run(0.6f);
  EXPECT_FALSE(Active(menu));
  EXPECT_FALSE(Active(reset));
  // Read again from the file, because the values in memory would not show whether the reset was
  // written out.
  const nlohmann::json stored = StoredFile();
  ASSERT_FALSE(stored.is_discarded());
  EXPECT_TRUE(stored.empty()) << stored.dump();
  // The next music controller reads the defaults: sound on.
  AudioSystem::Current()->SetMasterVolume(0);
  GameObject* next = GameObject::Create("NextMusic");
  next->AddComponent<AudioSource>();
  next->AddComponent<MusicController>();
  EXPECT_EQ(AudioSystem::Current()->GetMasterVolume(), 1);
}

TEST_F(MenuSettingsTest, ReplayingTheTutorialsChainsThemFromTheFirst) {
  struct Counter {
    int n = 0;
    void Count() { ++n; }
  } opened;
  // The subscription is declared after `opened`, so it ends before the counter it calls goes away.
  auto sub = GameEvents::OnLevelOpenTriggered.Listen(&opened, &Counter::Count);
  settings->ShowTutorials();
  EXPECT_EQ(opened.n, 1);
  // The mode is static: it outlives the scene change and is there for the tutorial scene's own
  // controller.
  EXPECT_EQ(TutorialController::_Mode, TutorialController::TutorialSceneMode::OpenNextTutorialOnComplete);
  // The new scene becomes active in the next step, not inside ShowTutorials.
  Frame();
  EXPECT_EQ(rt->scenes().activeSceneName(), "Tutorial1");
}

TEST_F(MenuSettingsTest, DonationButtonsOnlyLog) {
  settings->Donate1();
  settings->Donate4();
  EXPECT_TRUE(log.Contains("Donation 1 button pressed"));
  EXPECT_TRUE(log.Contains("Donation 4 button pressed"));
}

}  // namespace
