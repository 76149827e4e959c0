#pragma once
// RotationTween: rocks the object endlessly, there and back, between its
// scene rotation and the Euler angles start_rotation_ (degrees), duration_
// seconds each way by the shortest way, ease in sine, after delay_ seconds.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class RotationTween : public engine::Component {
  QUINDLE_COMPONENT(RotationTween)
 public:
  float duration_ = 10;
  float delay_ = 1;
  engine::Vector3 start_rotation_{1, 0, 0};

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
};
