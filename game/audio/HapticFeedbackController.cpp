/*
 * Turns game events into vibration presets, gated by a single on/off flag. Enabling the component
 * loads the flag from the preferences and subscribes the handlers; each handler that vibrates
 * checks the flag and passes a preset to PlayPreset. Disabling undoes the same subscriptions,
 * while ToggleHaptic changes the flag and the stored value together, so the next enable reads back
 * what was last chosen.
 */
#include "game/audio/HapticFeedbackController.h"

#include "engine/core/Preferences.h"
#include "engine/platform/Haptics.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HapticFeedbackController)

namespace {
// Without a current Haptics object this does nothing, so callers need no check of their own.
void PlayPreset(HapticPreset preset) {
  if (Haptics* h = Haptics::Current()) h->Play(preset);
}
}  // namespace

void HapticFeedbackController::OnEnable() {
  // A missing key reads as 1, so haptics start switched on; a stored 0, or a value such as 2,
  // reads as off.
  isHapticEnabled = Preferences::Current().GetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, 1) == 1;
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Subscribe(this,
                                                               &HapticFeedbackController::HandleTargetRemovalTriggered);
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &HapticFeedbackController::HandleLevelCompleteRegistered);
  GameEvents::OnQuoteSolveSnappingFinished.Subscribe(this, &HapticFeedbackController::HandleQuoteSolveRegistered);
  GameEvents::OnQuoteReadAndDismissed.Subscribe(this, &HapticFeedbackController::LightFeedback);
  GameEvents::OnLevelInitializeDelayFinished.Subscribe(this, &HapticFeedbackController::HandleLevelTweenInFinished);
}

// Mirrors OnEnable pair by pair: a subscription added there needs its event and method here too,
// or the event keeps a disabled component as a listener.
void HapticFeedbackController::OnDisable() {
  GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Unsubscribe(
      this, &HapticFeedbackController::HandleTargetRemovalTriggered);
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &HapticFeedbackController::HandleLevelCompleteRegistered);
  GameEvents::OnQuoteSolveSnappingFinished.Unsubscribe(this, &HapticFeedbackController::HandleQuoteSolveRegistered);
  GameEvents::OnQuoteReadAndDismissed.Unsubscribe(this, &HapticFeedbackController::LightFeedback);
  GameEvents::OnLevelInitializeDelayFinished.Unsubscribe(this, &HapticFeedbackController::HandleLevelTweenInFinished);
}

void HapticFeedbackController::ToggleHaptic() {
  isHapticEnabled = !isHapticEnabled;
  Preferences& prefs = Preferences::Current();
  prefs.SetInt(PlayerPrefsConstants::HAPTIC_ENABLED_KEY, isHapticEnabled ? 1 : 0);
  prefs.Save();
  // Tests the flag after the flip: going from off to on vibrates, going from on to off stays
  // still.
  if (isHapticEnabled) PlayPreset(HapticPreset::Success);
}

void HapticFeedbackController::__UNUSED() { PlayPreset(HapticPreset::Vibrate); }

void HapticFeedbackController::HandleTargetRemovalTriggered() {
  if (isHapticEnabled) PlayPreset(HapticPreset::MediumImpact);
}

void HapticFeedbackController::HandleLevelCompleteRegistered() {
  if (isHapticEnabled) PlayPreset(HapticPreset::Success);
}

// Bound to OnQuoteSolveSnappingFinished, despite the handler's name, so the pulse waits for the
// snap to finish; the event's float is not used.
void HapticFeedbackController::HandleQuoteSolveRegistered(float) {
  if (isHapticEnabled) PlayPreset(HapticPreset::Success);
}

void HapticFeedbackController::LightFeedback() {
  if (isHapticEnabled) PlayPreset(HapticPreset::LightImpact);
}

void HapticFeedbackController::HandleLevelTweenInFinished() {}
