#pragma once
// MenuSettingsController: the menu's settings panel, which fades in and out.
// Its buttons switch sound and vibration, wipe progress (after an "are you
// sure" panel), start the tutorials again, and open the credits and the
// donation panel.
// The sound and haptics buttons each have a graphic drawn while their
// feature is off. Every operation is bound to a button in the scene.
#include "engine/scene/Component.h"
#include "game/core/SceneField.h"

namespace engine {
class CanvasGroup;
class Graphic;
}  // namespace engine

class MenuSettingsController final : public engine::Component {
  QUINDLE_COMPONENT(MenuSettingsController)
 public:
  engine::Handle<engine::CanvasGroup> _CanvasGroup;
  engine::Handle<engine::CanvasGroup> _ResetOptionsPanel;
  engine::Handle<engine::CanvasGroup> _CreditsPanel;
  engine::Handle<engine::CanvasGroup> _DonatePanel;
  SceneField _FirstTutorialScene;
  engine::Handle<engine::Graphic> _AudioDisabledModeGraphic;
  engine::Handle<engine::Graphic> _HapticDisabledModeGraphic;

  void ToggleMenu();
  void ShowMenu();
  void HideMenu();
  void ShowResetOptionsPanel();
  void HideResetOptionsPanel();
  void ResetProgress();
  void ShowTutorials();
  void ShowCredits();
  void ShowDonate();
  void HideCredits();
  void ToggleSound();
  void ToggleHaptic();
  void Donate1();
  void Donate2();
  void Donate3();
  void Donate4();

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;

  static constexpr float kFadeSeconds = 0.5f;
};
