#pragma once
// PickupObjectController: a debug aid. The E key picks up the rigid body in
// the middle of the main camera's view, when it is nearer than
// maxPickupDistance and lighter than maxPickupMass (both strict), and carries
// it along with this object (parented, kinematic, without gravity); E again
// drops it where it is.
#include "engine/scene/Component.h"

class PickupObjectController : public engine::Component {
  QUINDLE_COMPONENT(PickupObjectController)
 public:
  float maxPickupMass = 10;
  float maxPickupDistance = 5;  // world units
  bool _isCarrying = false;
  engine::Handle<engine::GameObject> _carriedObject;
  engine::Handle<engine::Transform> _originalParent;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;

 private:
  void PickUp();
  void Drop();
  void Carry() {}
};
