#pragma once
// TutorialController: plays a tutorial scene stage by stage. Each stage is a
// small group of removal targets under its own container, around its own
// camera focus. When every target of the stage in play is gone the stage is
// announced as solved (OnTutorialStageSolved); after _CameraMoveDelay the
// camera moves to the next stage and that stage's objects pop in, and with
// _RemoveCompletedStages the solved stage is cleared away. Clearing the final
// stage finishes the tutorial the way a level finishes; once its closing
// animation is over, _Mode decides what opens: the level this tutorial leads
// into, or the following tutorial (the menu after the final one).
//
// Removals that come in during the pause before the camera moves on see the
// solved stage empty still and are ignored: a stage moves the index on once.
#include <vector>

#include "engine/core/Ease.h"
#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"
#include "game/core/SceneField.h"
#include "game/core/GameStatic.h"

namespace engine {
class Task;
}
class CameraMouseOrbit;
class LevelProgressController;
class RemovalTarget;

struct TutorialStage {
  engine::Handle<engine::Transform> _CameraFocus;
  float distanceHorizontal = 0;  // 0 or less: keep the camera's distance
  float distanceVertical = 0;
  engine::Handle<engine::GameObject> _Container;
  void VisitFields(engine::FieldVisitor& v) {
    v.Field("_CameraFocus", _CameraFocus);
    v.Field("distanceHorizontal", distanceHorizontal);
    v.Field("distanceVertical", distanceVertical);
    v.Field("_Container", _Container);
  }
};

class TutorialController : public engine::Component {
  QUINDLE_COMPONENT(TutorialController)
 public:
  enum class TutorialSceneMode : int32_t { OpenNextTutorialOnComplete = 0, OpenNextSceneOnComplete = 1 };
  // What to open when a tutorial is completed; shared by all scenes.
  static inline GameStatic<TutorialSceneMode> _Mode{TutorialSceneMode::OpenNextSceneOnComplete};

  float _CameraMoveDuration = 1.5f;  // seconds
  float _CameraMoveDelay = 0.7f;     // seconds (real time) from a solution to the move
  engine::Ease _CameraMoveEase = engine::Ease::InOutQuad;
  float _ObjectsAppearDuration = 1;  // seconds
  engine::Ease _ObjectsAppearEase = engine::Ease::OutElastic;
  bool _RemoveCompletedStages = false;
  float _StageRemoveDelay = 0.5f;  // seconds (real time)
  std::vector<TutorialStage> _Stages;
  SceneField menuScene;
  int32_t _currentStageIndex = 0;

  int32_t CurrentStageIndex() const { return _currentStageIndex; }
  const TutorialStage& CurrentStage() const { return _currentStage; }
  // A solved stage is waiting for the move to the next one, or the camera
  // and the next stage's objects are still on their way (real time).
  bool InStageTransition() const;

  virtual void HandleInstructionsDismissed();

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task StartUp();
  void MoveToStage(int index);
  void TweenInStage(int index);
  void TweenOutStage(int index);
  void AdvanceStage();
  void HandleTargetRemoved(RemovalTarget* target, ReceiverSet& receivers);
  void HandleTutorialCompleted();
  std::vector<engine::Handle<RemovalTarget>> ActiveTargetsOf(int index) const;

  TutorialStage _currentStage;
  std::vector<engine::Handle<RemovalTarget>> _currentTargets;
  engine::Handle<LevelProgressController> _levelController;
  engine::Handle<CameraMouseOrbit> _cameraOrbit;
  bool _subscribed = false;
  bool _stageMovePending = false;
  float _transitionEnd = 0;  // real time at which the last stage change has played out
};
