#include "game/ui/InGameMenuController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/platform/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UITweens.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/level/LevelProgressController.h"
#include "game/level/LevelStartController.h"
#include "game/quote/Quote.h"
#include "game/solutions/GameplayHintsController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(InGameMenuController)

namespace {
constexpr float kHudFade = 0.5f;
constexpr float kPauseFade = 0.3f;
constexpr float kLeaveFade = 0.5f;
// Taps at or right of this fraction of the screen width fall on the pause
// menu's side and do not close it.
constexpr float kTapBesideFraction = 0.75f;

SceneManager& Scenes() { return Runtime::Current()->scenes(); }
}  // namespace

void InGameMenuController::VisitFields(FieldVisitor& v) {
  v.Field("_PauseMenu", _PauseMenu);
  v.Field("_Hud", _Hud);
  v.Field("_InteractableHud", _InteractableHud);
  v.Field("_MenuScene", _MenuScene);
  v.Field("_FadeInHudAutomatically", _FadeInHudAutomatically);
  v.Field("_RestartOffer", _RestartOffer);
}

void InGameMenuController::VisitOperations(OperationVisitor& v) {
  v.Operation("ShowHUD", &InGameMenuController::ShowHUD);
  v.Operation("HideHUD", &InGameMenuController::HideHUD);
  v.Operation("TogglePauseMenu", &InGameMenuController::TogglePauseMenu);
  v.Operation("ShowPauseMenu", &InGameMenuController::ShowPauseMenu);
  v.Operation("HidePauseMenu", &InGameMenuController::HidePauseMenu);
  v.Operation("Restart", &InGameMenuController::Restart);
  v.Operation("ExitLevel", &InGameMenuController::ExitLevel);
  v.Operation("ShowHint", &InGameMenuController::ShowHint);
  v.Operation("PlaySound", &InGameMenuController::PlaySound);
  v.Operation("ShowRestartOffer", &InGameMenuController::ShowRestartOffer);
  v.Operation("HideRestartOffer", &InGameMenuController::HideRestartOffer);
}

void InGameMenuController::Start() {
  if (CanvasGroup* pause = _PauseMenu.Get()) pause->gameObject()->SetActive(false);
  if (CanvasGroup* hud = _Hud.Get()) hud->gameObject()->SetActive(false);
  if (CanvasGroup* offer = _RestartOffer.Get()) offer->gameObject()->SetActive(false);
  // Escape (the back button) opens the pause menu instead of quitting.
  if (Application* app = Application::Current()) app->SetBackButtonQuits(false);
  if (auto* progress = Scenes().FindObjectOfType<LevelProgressController>())
    _audioSource = Handle<AudioSource>(progress->gameObject()->GetComponent<AudioSource>());
  // A scene whose level object has no audio source plays the clicks on the
  // menu's own.
  if (!_audioSource) _audioSource = Handle<AudioSource>(gameObject()->GetComponent<AudioSource>());
  Subscribe(true);
  // A scene without a level start (the outro) never announces the end of
  // the start delay: the HUD shows from the first frame.
  if (_FadeInHudAutomatically && !Scenes().FindObjectOfType<LevelStartController>()) ShowHUD();
}

void InGameMenuController::OnDisable() { Subscribe(false); }

void InGameMenuController::Subscribe(bool on) {
  if (on == _subscribed) return;
  _subscribed = on;
  if (on) {
    GameEvents::OnLevelOpenTriggered.Subscribe(this, &InGameMenuController::HideHUD);
    GameEvents::OnLevelCompleteRegistered.Subscribe(this, &InGameMenuController::HideHUD);
    GameEvents::OnQuoteReadAndDismissed.Subscribe(this, &InGameMenuController::HandleQuoteDismissed);
    if (_FadeInHudAutomatically)
      GameEvents::OnLevelInitializeDelayFinished.Subscribe(this, &InGameMenuController::ShowHUD);
  } else {
    GameEvents::OnLevelOpenTriggered.Unsubscribe(this, &InGameMenuController::HideHUD);
    GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &InGameMenuController::HideHUD);
    GameEvents::OnQuoteReadAndDismissed.Unsubscribe(this, &InGameMenuController::HandleQuoteDismissed);
    if (_FadeInHudAutomatically)
      GameEvents::OnLevelInitializeDelayFinished.Unsubscribe(this, &InGameMenuController::ShowHUD);
  }
}

void InGameMenuController::Update() {
  // Once per level, as soon as the level cannot be won any more, the
  // restart is offered without being asked for.
  if (!_deadEndOffered && _RestartOffer) {
    if (!_hints) _hints = Handle<GameplayHintsController>(Scenes().FindObjectOfType<GameplayHintsController>());
    if (GameplayHintsController* hints = _hints.Get(); hints && hints->CanStillBeWon() == false) {
      _deadEndOffered = true;
      ShowRestartOffer();
    }
  }
  CanvasGroup* pause = _PauseMenu.Get();
  const bool pauseOpen = pause && pause->gameObject()->activeSelf();
  if (_InteractableHud && Input::GetKeyDown(KeyCode::Escape)) {
    if (pauseOpen) {
      HidePauseMenu();
      SetCameraInteractable(true);
    } else {
      ShowPauseMenu();
      SetCameraInteractable(false);
      _cameraHeldByPause = true;
    }
  }
  if (_InteractableHud && Input::GetKeyDown(KeyCode::R)) Restart();
  if (Input::GetMouseButtonDown(0)) {
    Vector2 p = Input::mousePosition();
    mouseDownPosition_ = Vector3(p.x, p.y, 0);
    _pressedWhilePaused = pause && pause->gameObject()->activeSelf();
  }
  // A tap beside the pause menu closes it; a drag (the camera turning) does
  // not, nor does the tap on the pause button that has just opened it (the
  // button may have handled it earlier in this frame).
  if (_InteractableHud && pause && pause->gameObject()->activeSelf() && _pressedWhilePaused &&
      Input::GetMouseButtonUp(0)) {
    Vector2 p = Input::mousePosition();
    const float threshold =
        EventSystem::current() ? static_cast<float>(EventSystem::current()->pixelDragThreshold) : 10.0f;
    const Vector2 down(mouseDownPosition_.x, mouseDownPosition_.y);
    if (p.x < kTapBesideFraction * static_cast<float>(Screen::width()) && glm::length(p - down) < threshold)
      HidePauseMenu();
  }
}

void InGameMenuController::ShowPanel(CanvasGroup* group, float duration) {
  if (!group) return;
  Tweens::Kill(group);
  group->gameObject()->SetActive(true);
  group->SetAlpha(0);
  UITweens::Fade(group, 1, duration);
}

void InGameMenuController::HidePanel(CanvasGroup* group, float duration) {
  if (!group) return;
  Tweens::Kill(group);
  Handle<CanvasGroup> h(group);
  UITweens::Fade(group, 0, duration).OnComplete([h] {
    if (h) h->gameObject()->SetActive(false);
  });
}

void InGameMenuController::ShowHUD() {
  _InteractableHud = true;
  // A hide still fading would put the HUD away after this show.
  ShowPanel(_Hud.Get(), kHudFade);
}

void InGameMenuController::HideHUD() {
  _InteractableHud = false;
  // The level is over or being left: the pause menu no longer hands the
  // camera back (completion takes it for its drift).
  _cameraHeldByPause = false;
  HidePanel(_Hud.Get(), kHudFade);
  // A level can complete while its pause menu is open (a blend the menu did
  // not stop); the menus go with the HUD.
  CanvasGroup* pause = _PauseMenu.Get();
  if (pause && pause->gameObject()->activeSelf()) HidePanel(pause, kPauseFade);
  HideRestartOffer();
}

void InGameMenuController::TogglePauseMenu() {
  CanvasGroup* pause = _PauseMenu.Get();
  if (pause && pause->gameObject()->activeSelf()) HidePauseMenu();
  else ShowPauseMenu();
}

void InGameMenuController::ShowPauseMenu() {
  HideRestartOffer();
  ShowPanel(_PauseMenu.Get(), kPauseFade);
}

void InGameMenuController::HidePauseMenu() {
  HidePanel(_PauseMenu.Get(), kPauseFade);
  // However the menu closes, the camera comes back when opening it took it.
  if (_cameraHeldByPause) SetCameraInteractable(true);
  _cameraHeldByPause = false;
}

void InGameMenuController::SetCameraInteractable(bool value) {
  if (auto* orbit = Scenes().FindObjectOfType<CameraMouseOrbit>()) orbit->interactable = value;
}

void InGameMenuController::Restart() {
  if (CanvasGroup* pause = _PauseMenu.Get()) pause->interactable = false;
  if (CanvasGroup* offer = _RestartOffer.Get()) offer->interactable = false;
  GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
  // A quote the player has already read is not shown again on the restart.
  // (A level without any quote leaves the flag alone: set there, it would
  // skip the quote of whatever level came next.)
  for (Quote* q : Scenes().FindObjectsOfType<Quote>(true))
    if (!q->isActiveAndEnabled() || q->isQuoteReadAndDismissed()) Quote::_SkipNextStart = true;
  HidePanel(_PauseMenu.Get(), kLeaveFade);
  HidePanel(_RestartOffer.Get(), kLeaveFade);
  Utils::ScreenFadeOut();
  std::string scene = Scenes().activeSceneName();
  Tweens::DelayedCall(kRestartDelay, [scene] { Runtime::Current()->scenes().LoadScene(scene); }).SetLink(this);
}

void InGameMenuController::ExitLevel() {
  if (CanvasGroup* pause = _PauseMenu.Get()) pause->interactable = false;
  GameEvents::Invoke(GameEvents::OnLevelExitManuallyTriggered);
  HidePanel(_PauseMenu.Get(), kLeaveFade);
  Utils::ScreenFadeOut();
  std::string menu = _MenuScene.SceneName();
  Tweens::DelayedCall(kExitDelay, [menu] { Runtime::Current()->scenes().LoadScene(menu); }).SetLink(this);
}

void InGameMenuController::ShowHint() {
  Log::Info("Hint requested manually.");
  // While the quote shows, the hint is its solving view.
  Quote* quote = Scenes().FindObjectOfType<Quote>();
  if (quote && quote->isActiveAndEnabled()) {
    if (auto* orbit = Scenes().FindObjectOfType<CameraMouseOrbit>()) {
      orbit->interactable = false;
      _cameraHeldByQuoteHint = true;
      Vector3 e = quote->transform()->eulerAngles();
      orbit->SetRotation(Mathf::DeltaAngle(0, e.y), Mathf::DeltaAngle(0, e.x));
    }
    return;
  }
  auto* hints = Scenes().FindObjectOfType<GameplayHintsController>();
  if (!hints) {
    Log::Error("Could not find the GameplayHintsController object in the scene.");
    return;
  }
  // A level that can no longer be won has no hint to give: offer the
  // restart instead. The solution's winning runs tell that exactly once the
  // last removal's colours have settled; until then (or without winning
  // runs) the test is whether a recorded run goes on. Without a graph (no
  // recording, or still being built) the controller answers as it always does.
  const bool live = hints->isActiveAndEnabled();
  const std::optional<bool> winnable = live ? hints->CanStillBeWon() : std::nullopt;
  const bool stranded = winnable ? !*winnable : live && hints->graph() && !hints->RecordedRunContinues();
  if (stranded) {
    Log::Info("The level cannot be finished from here: offering a restart.");
    ShowRestartOffer();
    return;
  }
  hints->ShowHint();
}

void InGameMenuController::HandleQuoteDismissed() {
  // The hint held the camera on the quote's view; play goes on with drags.
  if (_cameraHeldByQuoteHint) SetCameraInteractable(true);
  _cameraHeldByQuoteHint = false;
}

void InGameMenuController::ShowRestartOffer() {
  GameEvents::Notify("restart offered");
  CanvasGroup* pause = _PauseMenu.Get();
  if (pause && pause->gameObject()->activeSelf()) HidePauseMenu();
  if (CanvasGroup* offer = _RestartOffer.Get()) {
    offer->interactable = true;
    ShowPanel(offer, kPauseFade);
  }
}

void InGameMenuController::HideRestartOffer() {
  CanvasGroup* offer = _RestartOffer.Get();
  if (offer && offer->gameObject()->activeSelf()) HidePanel(offer, kPauseFade);
}

void InGameMenuController::PlaySound(const std::shared_ptr<AudioClip>& clip) {
  if (AudioSource* source = _audioSource.Get(); source && clip) source->PlayOneShot(clip);
}
