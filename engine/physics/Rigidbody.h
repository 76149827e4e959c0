#pragma once
// Rigidbody: lets Bullet move the object's collider (same object). Mass in
// kilograms; a kinematic body follows its transform and pushes others.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider;

class Rigidbody final : public Component {
  QUINDLE_COMPONENT(Rigidbody)
 public:
  float mass = 1;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezeRotation = false;

  void SetKinematic(bool value);
  void SetUseGravity(bool value);
  void SetFreezeRotation(bool value);
  void SetVelocity(const Vector3& v);
  Vector3 velocity() const;

  void VisitFields(FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;

 private:
  friend struct RigidbodyInternal;  // engine/physics/internal/RigidbodyInternal.h
  void WriteBack();
  Collider* collider() const;
  bool added_ = false;
};

}  // namespace engine
