/*
 * Ties a scene object to a body in the physics world through the collider on the same object.
 * Start makes the body from the public fields and registers the component; after that the setters
 * pass changes on, and WriteBackInternal copies the simulated pose to the transform. `added_`
 * records that a body was made and gates the calls that follow.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Rigidbody)

void Rigidbody::VisitFields(FieldVisitor& v) {
  v.Field("mass", mass);
  v.Field("useGravity", useGravity);
  v.Field("isKinematic", isKinematic);
  v.Field("freezeRotation", freezeRotation);
}

Collider* Rigidbody::collider() const { return gameObject()->GetComponent<Collider>(); }

void Rigidbody::Start() {
  Collider* c = collider();
  if (!c || !c->idInternal().IsSet()) {
    Log::Warning("Rigidbody on " + gameObject()->name() + ": no collider on the object; the body does not move");
    return;
  }
  RigidBodyDesc d;
  d.mass = mass;
  d.useGravity = useGravity;
  d.isKinematic = isKinematic;
  d.freezeRotation = freezeRotation;
  // Refused when the id is stale or the collider already has a body; `added_` then stays false and
  // nothing is registered.
  added_ = Physics::World().AddRigidBody(c->idInternal(), d);
  if (added_) Physics::RegisterBodyInternal(this);
}

void Rigidbody::OnDestroy() {
  if (!added_) return;
  Physics::UnregisterBodyInternal(this);
  if (Collider* c = collider()) Physics::World().RemoveRigidBody(c->idInternal());
  added_ = false;
}

// Before Start only the field changes, and Start reads it later. Writing the field directly after
// Start does not reach the body.
void Rigidbody::SetKinematic(bool value) {
  isKinematic = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetKinematic(c->idInternal(), value);
}

void Rigidbody::SetUseGravity(bool value) {
  useGravity = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetUseGravity(c->idInternal(), value);
}

void Rigidbody::SetFreezeRotation(bool value) {
  freezeRotation = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetFreezeRotation(c->idInternal(), value);
}

// The component does not store the velocity, so one set before the body exists is dropped.
void Rigidbody::SetVelocity(const Vector3& v) {
  if (Collider* c = collider(); c && added_) Physics::World().SetLinearVelocity(c->idInternal(), v);
}

Vector3 Rigidbody::velocity() const {
  Collider* c = collider();
  return c && added_ ? Physics::World().GetLinearVelocity(c->idInternal()) : Vector3(0);
}

void Rigidbody::WriteBackInternal() {
  // A kinematic body follows the transform, so its pose is not copied back.
  if (!added_ || isKinematic) return;
  Collider* c = collider();
  if (!c) return;
  auto pose = Physics::World().GetPose(c->idInternal());
  if (!pose) return;
  transform()->SetPositionAndRotation(pose->position, pose->rotation);
}

}  // namespace engine
