/*
 * Answers each static query from the input system current at the moment of the call. Most go
 * through S() to that system's state; touchSupported reads a flag on the system itself and is
 * false without one.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

namespace engine {
namespace {

const InputState& S() {
  if (InputSystem* s = InputSystem::Current()) return s->state();
  // Built once, on the first call without a system, and static so that the returned reference
  // stays valid.
  static const InputState none;
  return none;
}

}  // namespace

int Input::touchCount() { return S().touchCount(); }
Touch Input::GetTouch(int index) { return S().GetTouch(index); }
bool Input::touchSupported() {
  InputSystem* s = InputSystem::Current();
  return s && s->touchSupported;
}
bool Input::GetMouseButton(int button) { return S().GetMouseButton(button); }
bool Input::GetMouseButtonDown(int button) { return S().GetMouseButtonDown(button); }
bool Input::GetMouseButtonUp(int button) { return S().GetMouseButtonUp(button); }
Vector2 Input::mousePosition() { return S().mousePosition(); }
Vector2 Input::mouseScrollDelta() { return S().mouseScrollDelta(); }
bool Input::GetKey(KeyCode key) { return S().GetKey(key); }
bool Input::GetKeyDown(KeyCode key) { return S().GetKeyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return S().GetKeyUp(key); }
bool Input::anyKey() { return S().anyKey(); }
bool Input::anyKeyDown() { return S().anyKeyDown(); }
float Input::GetAxis(std::string_view name) { return S().GetAxis(name); }

}  // namespace engine
