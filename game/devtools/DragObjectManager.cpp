/*
 * Locks the orbit camera when a press hits a draggable object and unlocks it on release. Start
 * finds the orbit and subscribes to level completion, which disables the component and so stops
 * Update; OnDestroy undoes the subscription.
 */
#include "game/devtools/DragObjectManager.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/devtools/DragObjectOnPath.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(DragObjectManager)

void DragObjectManager::Start() {
  cameraOrbit = Handle<CameraMouseOrbit>(Runtime::Current()->scenes().FindObjectOfType<CameraMouseOrbit>());
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &DragObjectManager::HandleLevelComplete);
  subscribed_ = true;
}

void DragObjectManager::OnDestroy() {
  // The flag covers an object destroyed before Start ran, which has nothing to unsubscribe.
  if (subscribed_) GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &DragObjectManager::HandleLevelComplete);
  subscribed_ = false;
}

void DragObjectManager::HandleLevelComplete() { set_enabled(false); }

void DragObjectManager::Update() {
  CameraMouseOrbit* orbit = cameraOrbit.Get();
  // The release must be handled before the press test below, which returns early on frames without
  // a press.
  if (orbit && orbit->locked && Input::GetMouseButtonUp(0)) orbit->locked = false;
  if (!Input::GetMouseButtonDown(0)) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  RaycastHit hit;
  if (!Physics::Raycast(cam->ScreenPointToRay(Vector3(Input::mousePosition(), 0)), hit)) return;
  Collider* collider = Physics::ColliderOf(hit);
  auto* drag = collider ? collider->gameObject()->GetComponentInParent<DragObjectOnPath>(true) : nullptr;
  if (!drag) return;
  // The orbit is optional: without one the drag task still starts.
  if (orbit) orbit->locked = true;
  drag->Activate();
}
