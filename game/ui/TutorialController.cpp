/*
 * Runs a tutorial as a row of stages, each a container of removal targets with its own camera
 * focus. Each removal event checks the current stage; once none of its targets is active, the
 * stage is reported solved and, after a delay, AdvanceStage moves the camera on and pops in the
 * next stage's objects. _stageMovePending covers that delay, so a stage cannot be solved twice
 * while the move is due. When the level's completion animation ends, a separate handler picks the
 * next scene from the game controller's tutorial list and the static _Mode.
 */
#include "game/ui/TutorialController.h"

#include <algorithm>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"
#include "game/level/LevelProgressController.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(TutorialController)

namespace {
SceneManager& Scenes() { return Runtime::Current()->scenes(); }

// The transforms of `root` and its active descendants, depth first, root
// first: the order in which a stage's objects pop in and out.
void DepthFirst(Transform* root, std::vector<Transform*>& out) {
  out.push_back(root);
  for (Transform* c : root->children())
    if (c->gameObject()->activeSelf()) DepthFirst(c, out);
}

// Seconds between one object of a stage starting to appear and the next.
constexpr float kAppearStagger = 0.1f;
constexpr float kScaleDuration = 0.5f;
constexpr float kVanishTurnDuration = 0.4f;
constexpr float kContainerOffDelay = 1.0f;
const Vector3 kTurnedAway(0, 1, 0);  // world Euler degrees objects turn in from and out to
}  // namespace

void TutorialController::VisitFields(FieldVisitor& v) {
  v.Field("_CameraMoveDuration", _CameraMoveDuration);
  v.Field("_CameraMoveDelay", _CameraMoveDelay);
  v.Field("_CameraMoveEase", _CameraMoveEase);
  v.Field("_ObjectsAppearDuration", _ObjectsAppearDuration);
  v.Field("_ObjectsAppearEase", _ObjectsAppearEase);
  v.Field("_RemoveCompletedStages", _RemoveCompletedStages);
  v.Field("_StageRemoveDelay", _StageRemoveDelay);
  v.Field("_Stages", _Stages);
  v.Field("menuScene", menuScene);
}

void TutorialController::VisitOperations(OperationVisitor& v) {
  v.Operation("HandleInstructionsDismissed", &TutorialController::HandleInstructionsDismissed);
}

void TutorialController::Start() { StartCoroutine(StartUp()); }

Task TutorialController::StartUp() {
  // Subscribed before the check for stages, so a scene without any still reacts when its
  // completion animation finishes.
  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &TutorialController::HandleTargetRemoved);
  GameEvents::OnLevelCompleteAnimationFinished.Subscribe(this, &TutorialController::HandleTutorialCompleted);
  _subscribed = true;
  _levelController = Handle<LevelProgressController>(Scenes().FindObjectOfType<LevelProgressController>());
  _cameraOrbit = Handle<CameraMouseOrbit>(Scenes().FindObjectOfType<CameraMouseOrbit>());
  // MoveToStage steers the camera by tweening the orbit's targetPosition, so the orbit is put in
  // position mode before the first move.
  if (CameraMouseOrbit* orbit = _cameraOrbit.Get()) orbit->targetMode = TargetMode::Position;
  if (_Stages.empty()) {
    Log::Error("TutorialController on " + gameObject()->name() + " has no stages.");
    co_return;
  }
  // The first stage gets the camera move but no pop-in: TweenInStage is not called for it, so its
  // objects are expected to be in place already.
  _currentStageIndex = 0;
  _currentStage = _Stages[0];
  _currentTargets = ActiveTargetsOf(0);
  MoveToStage(0);
  co_await EndOfFrame();
  // The progress count covers the targets of all stages, not just the current one, and leaves out
  // those inactive at the end of this frame.
  int total = 0;
  for (size_t i = 0; i < _Stages.size(); ++i) total += static_cast<int>(ActiveTargetsOf(static_cast<int>(i)).size());
  if (LevelProgressController* progress = _levelController.Get()) progress->SetNumTargetsLeft(total);
}

void TutorialController::OnDestroy() {
  // Undone on destroy and not on disable, so the handlers stay subscribed while the component is
  // merely disabled. The flag covers a component destroyed before its Start ran.
  if (!_subscribed) return;
  GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &TutorialController::HandleTargetRemoved);
  GameEvents::OnLevelCompleteAnimationFinished.Unsubscribe(this, &TutorialController::HandleTutorialCompleted);
  _subscribed = false;
}

// A bad index or a missing container gives an empty list, which HandleTargetRemoved treats as a
// stage with nothing left to remove.
std::vector<Handle<RemovalTarget>> TutorialController::ActiveTargetsOf(int index) const {
  std::vector<Handle<RemovalTarget>> out;
  if (index < 0 || index >= static_cast<int>(_Stages.size())) return out;
  if (GameObject* c = _Stages[static_cast<size_t>(index)]._Container.Get())
    for (RemovalTarget* t : c->GetComponentsInChildren<RemovalTarget>(false)) out.emplace_back(t);
  return out;
}

void TutorialController::MoveToStage(int index) {
  CameraMouseOrbit* orbit = _cameraOrbit.Get();
  if (!orbit || index < 0 || index >= static_cast<int>(_Stages.size())) return;
  const TutorialStage& stage = _Stages[static_cast<size_t>(index)];
  Handle<CameraMouseOrbit> h(orbit);
  if (Transform* focus = stage._CameraFocus.Get()) {
    // The tween reads and writes through the handle because it runs on after this call; the zero
    // vector is only a stand-by for an orbit that has gone.
    Tweens::To([h] { return h ? h->targetPosition : Vector3(0); },
               [h](const Vector3& p) {
                 if (h) h->targetPosition = p;
               },
               focus->position(), _CameraMoveDuration)
        .SetEase(_CameraMoveEase)
        .SetLink(orbit);
  }
  // Tweens whichever distance field the member pointer names. A stage value of 0 or less means
  // "keep the current distance" and starts no tween. The outer lambda may capture by reference as
  // it is used only within this call; the inner ones copy the handle and field because the tween
  // outlives it.
  auto distance = [&](float CameraMouseOrbit::*field, float to) {
    if (to <= 0) return;
    Tweens::To([h, field] { return h ? (*h).*field : 0.0f; },
               [h, field](float v) {
                 if (h) (*h).*field = v;
               },
               to, _CameraMoveDuration)
        .SetEase(_CameraMoveEase)
        .SetLink(orbit);
  };
  distance(&CameraMouseOrbit::distanceHorizontal, stage.distanceHorizontal);
  distance(&CameraMouseOrbit::distanceVertical, stage.distanceVertical);
}

void TutorialController::TweenInStage(int index) {
  if (index < 0 || index >= static_cast<int>(_Stages.size())) return;
  GameObject* container = _Stages[static_cast<size_t>(index)]._Container.Get();
  if (!container) return;
  container->SetActive(true);
  std::vector<Transform*> order;
  DepthFirst(container->transform(), order);
  float end = _CameraMoveDuration;
  for (size_t k = 0; k < order.size(); ++k) {
    Transform* t = order[k];
    // Only objects without children are animated, since scaling a parent as well would scale its
    // children twice. Parents still use up a place in the order: a root at 0 with two leaves gives
    // delays of 0.1 and 0.2 seconds.
    if (t->childCount() > 0) continue;
    const float delay = kAppearStagger * static_cast<float>(k);
    // The transition lasts until the camera or the last object is done, whichever is later. With a
    // 1 second camera move and an appear duration of 0.5 or less, a leaf at place 8 ends at 0.8 +
    // 0.5 = 1.3 seconds, so end becomes 1.3.
    end = std::max(end, delay + std::max(kScaleDuration, _ObjectsAppearDuration));
    // The scale and rotation to arrive at are read from the object now, so it must still have its
    // proper pose when this runs; after a TweenOutStage the scale read would be zero.
    Tweens::Scale(t, t->localScale(), kScaleDuration).From(Vector3(0)).SetDelay(delay);
    Tweens::Rotate(t, t->rotation(), _ObjectsAppearDuration)
        .From(Rotation::Euler(kTurnedAway.x, kTurnedAway.y, kTurnedAway.z))
        .SetDelay(delay)
        .SetEase(_ObjectsAppearEase);
  }
  // Kept in unscaled time, the same clock InStageTransition compares it with.
  _transitionEnd = Time::unscaledTime() + end;
}

void TutorialController::TweenOutStage(int index) {
  if (index < 0 || index >= static_cast<int>(_Stages.size())) return;
  GameObject* container = _Stages[static_cast<size_t>(index)]._Container.Get();
  if (!container) return;
  std::vector<Transform*> order;
  DepthFirst(container->transform(), order);
  for (size_t k = 0; k < order.size(); ++k) {
    Transform* t = order[k];
    // Leaves only, with the same stagger as the pop-in, so objects leave in the order they came.
    if (t->childCount() > 0) continue;
    const float delay = kAppearStagger * static_cast<float>(k);
    Tweens::Scale(t, Vector3(0), kScaleDuration).SetDelay(delay);
    Tweens::Rotate(t, kTurnedAway, kVanishTurnDuration).SetDelay(delay);
  }
  Handle<GameObject> h(container);
  Tweens::DelayedCall(kContainerOffDelay, [h] {
    if (h) h->SetActive(false);
  }).SetLink(container);
}

void TutorialController::HandleTargetRemoved(RemovalTarget*, ReceiverSet&) {
  // The solved stage stays without targets until the move; a removal in
  // between must not solve it again.
  if (_stageMovePending) return;
  // One active target is enough to keep the stage open, and a destroyed one counts as removed. The
  // target just removed must already report itself inactive here, or the stage would wait for
  // another removal.
  for (const Handle<RemovalTarget>& t : _currentTargets)
    if (t && t->IsActive()) return;
  const int solved = _currentStageIndex;
  Log::Info("Tutorial stage completed: " + std::to_string(solved));
  GameEvents::Invoke(GameEvents::OnTutorialStageSolved, solved);
  // The last stage has nowhere to move, and the scene then ends through the completion event. This
  // check also keeps the index in AdvanceStage within the list.
  if (solved >= static_cast<int>(_Stages.size()) - 1) return;
  // The solved index is captured by value: with a removal delay longer than the camera delay,
  // _currentStageIndex has already moved on when the call runs.
  if (_RemoveCompletedStages)
    Tweens::DelayedCall(_StageRemoveDelay, [this, solved] { TweenOutStage(solved); }).SetLink(this);
  _stageMovePending = true;
  Tweens::DelayedCall(_CameraMoveDelay, [this] { AdvanceStage(); }).SetLink(this);
}

// Covers both halves of a change of stage: the wait before the move, then the camera and pop-in
// animations up to _transitionEnd.
bool TutorialController::InStageTransition() const {
  return _stageMovePending || Time::unscaledTime() < _transitionEnd;
}

void TutorialController::AdvanceStage() {
  _stageMovePending = false;
  _currentStageIndex += 1;
  _currentStage = _Stages[static_cast<size_t>(_currentStageIndex)];
  _currentTargets = ActiveTargetsOf(_currentStageIndex);
  MoveToStage(_currentStageIndex);
  TweenInStage(_currentStageIndex);
}

void TutorialController::HandleTutorialCompleted() {
  SceneManager& scenes = Scenes();
  const std::string active = scenes.activeSceneName();
  Log::Info("Tutorial complete: " + active);
  GameController* game = scenes.FindObjectOfType<GameController>();
  if (!game) {
    Log::Error("Did not find GameController.");
    scenes.LoadScene(menuScene.SceneName());
    return;
  }
  if (game->tutorials.empty()) {
    Log::Error("The GameController lists no tutorials; opening the menu.");
    scenes.LoadScene(menuScene.SceneName());
    return;
  }
  const auto& list = game->tutorials;
  // Stays 0 when the active scene is not in the list, so the log line and the level branch below
  // then use the first entry.
  size_t index = 0;
  bool found = false;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]._Tutorial.SceneName() == active) {
      index = i;
      found = true;
      break;
    }
  Log::Info("Next tutorial: " + list[index]._Tutorial.SceneName());
  // In this mode the level paired with the finished tutorial opens. Otherwise the list is walked:
  // with three tutorials, finishing the one at index 1 opens index 2, finishing index 2 opens the
  // menu, and an unlisted scene starts again at index 0.
  if (_Mode == TutorialSceneMode::OpenNextSceneOnComplete) {
    scenes.LoadScene(list[index]._Level.SceneName());
  } else if (!found) {
    scenes.LoadScene(list[0]._Tutorial.SceneName());
  } else if (index + 1 < list.size()) {
    scenes.LoadScene(list[index + 1]._Tutorial.SceneName());
  } else {
    scenes.LoadScene(menuScene.SceneName());
  }
}

// Only passes the button press on as a game event; the stages do not wait for it.
void TutorialController::HandleInstructionsDismissed() { GameEvents::Invoke(GameEvents::OnTutorialInstructionsDismissed); }
