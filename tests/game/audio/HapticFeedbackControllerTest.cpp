// The haptic feedback controller: the stored switch, the toggle with its
// flush and success pattern, and the preset of each moment of play.
#include <filesystem>
#include <functional>

#include "engine/core/Preferences.h"
#include "engine/scene/GameObject.h"
#include "game/audio/HapticFeedbackController.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/audio/AudioFixture.h"

using namespace engine;

namespace {
// Reduces the recorded calls to their presets, in order, so that one comparison checks both which
// haptics played and how many.
std::vector<HapticPreset> Presets(const Haptics& h) {
  std::vector<HapticPreset> out;
  for (const HapticCall& c : h.Calls()) out.push_back(c.preset);
  return out;
}
}  // namespace

class HapticFeedbackControllerTest : public AudioFixture {
 protected:
  // The stored switch is read as the component is enabled, so a test must set the preferences
  // before calling this.
  HapticFeedbackController* Make() { return GameObject::Create("Haptics")->AddComponent<HapticFeedbackController>(); }
};

TEST_F(HapticFeedbackControllerTest, OnOnlyWhenTheStoredValueIsOne) {
  struct Case {
    // When false, the key is left out of the store and value goes unused.
    bool present;
    int32_t value;
    bool on;
  };
  // An absent key counts as on, but a stored value must be exactly 1: 2 and -1 are off, which a
  // plain non-zero test would get wrong.
  const Case cases[] = {{false, 0, true}, {true, 1, true}, {true, 0, false}, {true, 2, false}, {true, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present ? std::to_string(c.value) : "absent");
    Preferences::Current().DeleteAll();
    if (c.present) Preferences::Current().SetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, c.value);
    auto* h = Make();
    EXPECT_EQ(h->isHapticEnabled, c.on);
    // Read again each time the component is enabled.
    Preferences::Current().SetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, c.on ? 0 : 1);
    // The store now holds the opposite answer. For the stored 2, which read as off, it holds 1, so
    // enabling again must turn the switch on.
    h->set_enabled(false);
    h->set_enabled(true);
    EXPECT_EQ(h->isHapticEnabled, !c.on);
    // Destroyed at once because no frame is stepped between cases.
    GameObject::DestroyImmediate(h->gameObject());
  }
}

TEST_F(HapticFeedbackControllerTest, ToggleStoresFlushesAndPlaysSuccessOnlyWhenTurnedOn) {
  const auto dir = std::filesystem::path(QUINDLE_BINARY_DIR) / "tests" / "haptic_toggle";
  // Clears what an earlier run left, so the key is absent and the controller starts switched on.
  std::filesystem::remove_all(dir);
  Preferences store(dir / "prefs.json");
  // The store below is a local installed by pointer, so the previous one is remembered and put
  // back before the local goes out of scope.
  Preferences* installed = &Preferences::Current();
  Preferences::SetCurrent(&store);
  auto* h = Make();
  ASSERT_TRUE(h->isHapticEnabled);

  h->ToggleHaptic();
  EXPECT_FALSE(h->isHapticEnabled);
  // The fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(store.GetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, -1), 0);
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_TRUE(HapticsService().Calls().empty());

  h->ToggleHaptic();
  EXPECT_TRUE(h->isHapticEnabled);
  EXPECT_EQ(store.GetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, -1), 1);
  EXPECT_FALSE(store.HasUnsavedChanges());
  // The calls are not cleared between the toggles, so this single Success covers both: turning off
  // added nothing.
  EXPECT_EQ(Presets(HapticsService()), std::vector<HapticPreset>{HapticPreset::Success});

  // What a later controller reads is what the file holds.
  Preferences reopened(dir / "prefs.json");
  EXPECT_EQ(reopened.GetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, -1), 1);
  GameObject::DestroyImmediate(h->gameObject());
  Preferences::SetCurrent(installed);
  std::filesystem::remove_all(dir);
}

TEST_F(HapticFeedbackControllerTest, EachMomentPlaysItsPresetOnlyWhileOn) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    // The haptics expected while the switch is on; an empty list means the moment must stay silent
    // even then.
    std::vector<HapticPreset> presets;
  };
  const Case cases[] = {
      {"removal",
       [] { GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams); },
       {HapticPreset::MediumImpact}},
      {"level complete", [] { GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered); }, {HapticPreset::Success}},
      {"quote snap finished",
       [] { GameEvents::Invoke(GameEvents::OnQuoteSolveSnappingFinished, 0.3f); },
       {HapticPreset::Success}},
      {"quote dismissed", [] { GameEvents::Invoke(GameEvents::OnQuoteReadAndDismissed); }, {HapticPreset::LightImpact}},
      {"level start", [] { GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished); }, {}},
  };
  auto* h = Make();
  for (bool on : {true, false}) {
    // Set on the live controller, bypassing the preferences, so each event must consult the field
    // as it stands when raised.
    h->isHapticEnabled = on;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (on ? " (on)" : " (off)"));
      HapticsService().ClearCalls();
      c.raise();
      EXPECT_EQ(Presets(HapticsService()), on ? c.presets : std::vector<HapticPreset>{});
    }
  }
  // Disabled: not listening at all.
  h->isHapticEnabled = true;
  // The loop ended with the switch off, which alone would silence everything. With it on again,
  // the silence below can only come from the disabled component.
  h->set_enabled(false);
  HapticsService().ClearCalls();
  for (const Case& c : cases) c.raise();
  EXPECT_TRUE(HapticsService().Calls().empty());
}
