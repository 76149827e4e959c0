#pragma once
// TutorialController: plays a tutorial scene stage by stage. For now it holds
// the stage data that the level progress controller reads; the stage flow
// itself joins when the tutorials do.
#include <vector>

#include "engine/scene/Component.h"
#include "game/core/SceneField.h"

struct TutorialStage {
  engine::Handle<engine::Transform> _CameraFocus;
  float distanceHorizontal = 0;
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
  static inline TutorialSceneMode _Mode = TutorialSceneMode::OpenNextSceneOnComplete;

  std::vector<TutorialStage> _Stages;
  SceneField menuScene;
  int32_t _currentStageIndex = 0;

  int32_t CurrentStageIndex() const { return _currentStageIndex; }
  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("_Stages", _Stages);
    v.Field("menuScene", menuScene);
  }
};
