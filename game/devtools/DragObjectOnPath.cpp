/*
 * Reports the unset spline and disables itself at Start, while Activate runs a coroutine that
 * lasts as long as the pointer is held.
 */
#include "game/devtools/DragObjectOnPath.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(DragObjectOnPath)

void DragObjectOnPath::Start() {
  Log::Error("Spline is not set on " + gameObject()->name());
  set_enabled(false);
}

void DragObjectOnPath::Activate() { StartCoroutine(DragObject()); }

Task DragObjectOnPath::DragObject() {
  // The flag stays true across frames until button 0 is seen up.
  dragging_ = true;
  while (Input::GetMouseButton(0)) {
    if (Camera* cam = Camera::main()) {
      RaycastHit hit;
      // Where the path would take the object; without a path it is unused.
      (void)Physics::Raycast(cam->ScreenPointToRay(Vector3(Input::mousePosition(), 0)), hit);
    }
    // Yielding lets the input state advance; without it the loop would never see the release and
    // would hang the frame.
    co_await NextFrame();
  }
  dragging_ = false;
}
