#pragma once
// FloatingMotion: lets an object bob up and down and drift sideways around
// where it stood when the motion began (startDelay seconds after its first
// frame), with random phases so that neighbours do not move in step.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class FloatingMotion : public engine::Component {
  QUINDLE_COMPONENT(FloatingMotion)
 public:
  float verticalAmplitude = 1;
  float horizontalAmplitude = 0;
  float speed = 1;
  float startDelay = 0;
  bool worldSpace = false;
  engine::Vector3 initialPosition{0};
  float offsetH = 0;
  float offsetV = 0;
  bool isMoving = false;

  // The offset from initialPosition at `t` seconds since the object was loaded.
  engine::Vector3 Offset(float t) const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Initialize();
  float _loadTime = 0;
};
