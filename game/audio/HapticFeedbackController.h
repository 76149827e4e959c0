#pragma once
// HapticFeedbackController: the phone's vibration, driven by game events. A
// removed target gives a medium tap; the quote locking into place and a
// finished level give the success pattern; dismissing the quote gives a
// light tap. The on/off switch for it lives here too, stored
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
