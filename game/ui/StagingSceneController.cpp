/*
 * Waits for a timer or a skip, then plays a short finish and loads the next scene. Both ways meet
 * in LoadNextScene, where _isFinished lets the finish run only once. The finish has one length, d,
 * and the logo, bloom, screen fade and scene load are all timed from it.
 */
#include "game/ui/StagingSceneController.h"

#include "engine/core/Ease.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/platform/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UITweens.h"
#include "game/audio/MusicController.h"
#include "game/effects/PostProcessingController.h"
#include "game/level/ScreenColorTransition.h"
#include "game/ui/TutorialCompletionPersistence.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(StagingSceneController)

void StagingSceneController::VisitFields(FieldVisitor& v) {
  v.Field("_Duration", _Duration);
  v.Field("_Skippable", _Skippable);
  v.Field("_AutoAdvanceScene", _AutoAdvanceScene);
  v.Field("_PreventScreenSleep", _PreventScreenSleep);
  v.Field("_MenuScene", _MenuScene);
  v.Field("_TutorialScene", _TutorialScene);
  v.Field("_Logo", _Logo);
  v.Field("logoFinalColor", logoFinalColor);
}

void StagingSceneController::VisitOperations(OperationVisitor& v) {
  v.Operation("RequestSkip", &StagingSceneController::RequestSkip);
}

void StagingSceneController::Start() {
  if (_PreventScreenSleep)
    if (Application* app = Application::Current()) app->SetScreenSleepAllowed(false);
  _startTime = Time::unscaledTime();
  if (_AutoAdvanceScene) {
    // The delayed call is not linked to this component, so the handle is what keeps it from
    // calling a destroyed one.
    Handle<StagingSceneController> self(this);
    _loadNextSceneDelayedCall = Tweens::DelayedCall(_Duration, [self] {
      if (StagingSceneController* s = self.Get()) s->LoadNextScene();
    });
  }
}

void StagingSceneController::RequestSkip() {
  // Without _Skippable a request counts only once _Duration has passed: with 5 seconds, one at 3
  // is ignored and one at 6 is taken. If _AutoAdvanceScene is off there is no timer, and such a
  // request is the only way on.
  if (!_Skippable && Time::unscaledTime() - _startTime < _Duration) return;
  // Must be set before LoadNextScene, which picks the short finish by it.
  _manualSkipRequested = true;
  _loadNextSceneDelayedCall.Kill();
  LoadNextScene();
}

std::string StagingSceneController::NextSceneName() const {
  return TutorialCompletionPersistence::IsTutorialCompleted(_TutorialScene) ? _MenuScene.SceneName()
                                                                            : _TutorialScene.SceneName();
}

void StagingSceneController::LoadNextScene() {
  if (_isFinished) return;
  _AutoAdvanceScene = false;
  _isFinished = true;
  // The busiest scenes start after this one; make room for their tweens once.
  Tweens::SetCapacity(500, 50);
  SceneManager& scenes = Runtime::Current()->scenes();
  if (auto* music = scenes.FindObjectOfType<MusicController>()) music->FadeOut();
  const float d = _manualSkipRequested ? kSkipFinishSeconds : kAutoFinishSeconds;
  // The logo changes colour in the last fifth: from 0.8 to 1 second after a skip, from 2.4 to 3
  // after the automatic advance.
  if (Graphic* logo = _Logo.Get()) UITweens::Color(logo, logoFinalColor, 0.2f * d).SetDelay(0.8f * d);
  if (auto* fade = scenes.FindObjectOfType<ScreenColorTransition>()) {
    Handle<ScreenColorTransition> h(fade);
    // The screen fade begins 0.2 seconds before the load, at 0.8 or 2.8 seconds.
    Tweens::DelayedCall(d - 0.2f, [h] {
      if (ScreenColorTransition* t = h.Get()) t->BeginFadeOut(0.15f);
    }).SetLink(this);
  }
  if (auto* post = scenes.FindObjectOfType<PostProcessingController>())
    post->FadeInBloom(0.9f * d, 0, 25, 0.8f, Ease::InQuad);
  // The scene fields are captured by value, so the callback reads nothing from this component.
  // Completion is checked again here, when the load happens, not when the finish began.
  Tweens::DelayedCall(d, [menu = _MenuScene, tutorial = _TutorialScene] {
    Tweens::CompleteAll(false);
    SceneManager& scenes = Runtime::Current()->scenes();
    // A build without its first tutorial still reaches the menu.
    if (TutorialCompletionPersistence::IsTutorialCompleted(tutorial) || !scenes.LoadScene(tutorial.SceneName()))
      scenes.LoadScene(menu.SceneName());
  }).SetLink(this);
}
