#pragma once
// InGameMenuController: the UI of a level, tutorial or outro scene. The HUD
// comes in once the level's opening wait is over and goes when the level is
// won or a scene change starts; the pause menu opens and closes (button,
// Escape, or a tap beside the menu); a restart or the way back to the menu
// goes behind a screen fade; it asks the hint controller for a hint, or, while
// the level's quote shows, turns the camera to the quote's solving view (and
// gives the camera back when the quote is dismissed); and it plays the
// buttons' click sounds. A restart after the quote was read skips it. The
// scene wires its operations to the buttons of the HUD and of the pause menu
// (resources/LevelHUD.json, OutroHUD.json). Fade times are seconds of game
// time; the delays before a restart or an exit loads its scene are real time.
// Main thread only, like every component (Component.h).
//
// When the level can no longer be won (the hint controller knows it once a
// removal's colours have settled), it opens the restart offer by itself, once
// per level; the hint button in that state opens the offer too instead of a
// hint. With --trace-events the offer writes "restart offered at T".
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/core/SceneField.h"

namespace engine {
class AudioClip;
class AudioSource;
class CanvasGroup;
}  // namespace engine

class GameplayHintsController;

class InGameMenuController : public engine::Component {
  QUINDLE_COMPONENT(InGameMenuController)
 public:
  engine::Handle<engine::CanvasGroup> _PauseMenu;
  engine::Handle<engine::CanvasGroup> _Hud;
  // The HUD is shown; Escape, R and the tap beside the pause menu work.
  bool _InteractableHud = false;
  SceneField _MenuScene;
  bool _FadeInHudAutomatically = true;
  // The panel that offers a restart when the level cannot be finished; optional.
  engine::Handle<engine::CanvasGroup> _RestartOffer;
  // Pointer position (screen pixels) at the last press of the primary button.
  engine::Vector3 mouseDownPosition_{0, 0, 0};

  virtual void ShowHUD();
  virtual void HideHUD();
  virtual void TogglePauseMenu();
  virtual void ShowPauseMenu();
  virtual void HidePauseMenu();
  virtual void Restart();
  virtual void ExitLevel();
  virtual void ShowHint();
  virtual void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
  // The restart offer's panel; ShowHint opens it when the level is stranded.
  void ShowRestartOffer();
  void HideRestartOffer();

  // Seconds from Restart to the reload, and from ExitLevel to the menu.
  static constexpr float kRestartDelay = 1.5f;
  static constexpr float kExitDelay = 1.2f;

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ShowPanel(engine::CanvasGroup* group, float duration);
  void HidePanel(engine::CanvasGroup* group, float duration);
  void SetCameraInteractable(bool value);
  void HandleQuoteDismissed();
  void Subscribe(bool on);

  engine::Handle<engine::AudioSource> _audioSource;
  bool _subscribed = false;
  // The pause menu cleared the camera's interactable flag (Escape) and has
  // not given it back yet.
  bool _cameraHeldByPause = false;
  // A hint during the quote turned the camera to its view and holds it there.
  bool _cameraHeldByQuoteHint = false;
  // The offer has come up by itself in this level.
  bool _deadEndOffered = false;
  engine::Handle<GameplayHintsController> _hints;
  // The pause menu was open when the primary button went down.
  bool _pressedWhilePaused = false;
};
