/*
 * Ties a scene component to a body in the physics world, found through the id of the collider on
 * the same object. Start makes the body and sets added_, which gates later calls to the world. The
 * setters store the field in any case, so values set before Start go into the new body. WriteBack
 * copies the simulated pose to the object's transform.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/internal/ColliderInternal.h"
#include "engine/physics/internal/PhysicsInternal.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Rigidbody)

void Rigidbody::VisitFields(FieldVisitor& v) {
  v.Field("mass", mass);
  v.Field("useGravity", useGravity);
  v.Field("isKinematic", isKinematic);
  v.Field("freezeRotation", freezeRotation);
}

Collider* Rigidbody::collider() const { return gameObject()->GetComponent<Collider>(); }

// Needs the collider's id to be set already; without one, no body is made.
void Rigidbody::Start() {
  Collider* c = collider();
  if (!c || !ColliderInternal::Id(*c).IsSet()) {
    Log::Warning("Rigidbody on " + gameObject()->name() + ": no collider on the object; the body does not move");
    return;
  }
  RigidBodyDesc d;
  d.mass = mass;
  d.useGravity = useGravity;
  d.isKinematic = isKinematic;
  d.freezeRotation = freezeRotation;
  added_ = Physics::World().AddRigidBody(ColliderInternal::Id(*c), d);
  // Skipped when the world refuses the body, so OnDestroy never removes one this component did not
  // add.
  if (added_) PhysicsInternal::RegisterBody(this);
}

void Rigidbody::OnDestroy() {
  if (!added_) return;
  PhysicsInternal::UnregisterBody(this);
  // The collider may already be gone; the body is still unregistered.
  if (Collider* c = collider()) Physics::World().RemoveRigidBody(ColliderInternal::Id(*c));
  added_ = false;
}

void Rigidbody::SetKinematic(bool value) {
  isKinematic = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetKinematic(ColliderInternal::Id(*c), value);
}

void Rigidbody::SetUseGravity(bool value) {
  useGravity = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetUseGravity(ColliderInternal::Id(*c), value);
}

void Rigidbody::SetFreezeRotation(bool value) {
  freezeRotation = value;
  if (Collider* c = collider(); c && added_) Physics::World().SetFreezeRotation(ColliderInternal::Id(*c), value);
}

// No field holds the velocity, so a value set before the body exists is dropped.
void Rigidbody::SetVelocity(const Vector3& v) {
  if (Collider* c = collider(); c && added_) Physics::World().SetLinearVelocity(ColliderInternal::Id(*c), v);
}

Vector3 Rigidbody::velocity() const {
  Collider* c = collider();
  return c && added_ ? Physics::World().GetLinearVelocity(ColliderInternal::Id(*c)) : Vector3(0);
}

void Rigidbody::WriteBack() {
  // A kinematic body follows the transform, so it is not written back.
  if (!added_ || isKinematic) return;
  Collider* c = collider();
  if (!c) return;
  auto pose = Physics::World().GetPose(ColliderInternal::Id(*c));
  if (!pose) return;
  transform()->SetPositionAndRotation(pose->position, pose->rotation);
}

}  // namespace engine
