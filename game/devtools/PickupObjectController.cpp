/*
 * Toggles carrying a rigid body with the E key. PickUp finds the body with a ray through the
 * screen centre, remembers its parent and hangs it under this object; Drop gives the parent back
 * and returns the body to physics. _isCarrying decides which of the two a press runs.
 */
#include "game/devtools/PickupObjectController.h"

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(PickupObjectController)

void PickupObjectController::VisitFields(FieldVisitor& v) {
  v.Field("maxPickupMass", maxPickupMass);
  v.Field("maxPickupDistance", maxPickupDistance);
}

void PickupObjectController::Update() {
  if (!Input::GetKeyDown(KeyCode::E)) return;
  if (_isCarrying) Drop();
  else PickUp();
}

void PickupObjectController::PickUp() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const int middleX = Screen::width() / 2, middleY = Screen::height() / 2;  // the middle pixel
  const Vector3 centre(static_cast<float>(middleX), static_cast<float>(middleY), 0);
  RaycastHit hit;
  // Only the hit this ray reports is considered, and a distance equal to the limit is refused.
  if (!Physics::Raycast(cam->ScreenPointToRay(centre), hit) || !(hit.distance < maxPickupDistance)) return;
  Collider* collider = Physics::ColliderOf(hit);
  // The body must be on the same object as the collider that was hit; parents are not searched.
  Rigidbody* body = collider ? collider->gameObject()->GetComponent<Rigidbody>() : nullptr;
  if (!body || !(body->mass < maxPickupMass)) return;
  _isCarrying = true;
  _carriedObject = Handle<GameObject>(body->gameObject());
  body->SetUseGravity(false);
  // Must be read before SetParent below, which replaces the parent.
  _originalParent = Handle<Transform>(body->transform()->parent());
  body->transform()->SetParent(transform());
  body->SetKinematic(true);
}

void PickupObjectController::Drop() {
  if (GameObject* carried = _carriedObject.Get()) {
    carried->transform()->SetParent(_originalParent.Get());
    if (auto* body = carried->GetComponent<Rigidbody>()) {
      body->SetUseGravity(true);
      body->SetKinematic(false);
    }
  }
  // Cleared even when the carried object is gone, so the next press can pick up again.
  _carriedObject.Reset();
  _isCarrying = false;
}
