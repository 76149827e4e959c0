#pragma once
// HapticFeedbackController: vibration at the moments of play that deserve a
// touch: a medium impact for every removal, the success pattern when the
// quote's snap has finished and when a level is completed, a light impact
// when the quote is dismissed. It owns the haptics on/off setting, stored
// under "Quindle::1::HapticEnabled" (on only when the value is 1) and toggled
// from the settings menu.
#include "engine/scene/Component.h"

class HapticFeedbackController : public engine::Component {
  QUINDLE_COMPONENT(HapticFeedbackController)
 public:
  // Read from the store when enabled; the settings menu shows it.
  bool isHapticEnabled = true;

  // Flips the setting, stores it (1 or 0) and flushes the store; turning it
  // on plays the success pattern, so the player feels the change.
  virtual void ToggleHaptic();
  // The platform's plain vibration. Nothing calls it.
  virtual void __UNUSED();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void HandleTargetRemovalTriggered();
  void HandleLevelCompleteRegistered();
  void HandleQuoteSolveRegistered(float tweenOutDelay);
  void LightFeedback();
  void HandleLevelTweenInFinished();
};
