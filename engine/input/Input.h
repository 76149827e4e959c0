#pragma once
// Input: the static calls through which game code reads this frame's input
// (the current runtime's InputSystem; see InputSystem.h for the module).
// Without an installed input system every call answers "nothing pressed".
// Positions are pixels with the origin at the bottom left of the screen.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class Input {
 public:
  static int touchCount();
  // Touch `index` (0 .. touchCount() - 1), in the order the fingers went down.
  static Touch GetTouch(int index);
  static bool touchSupported();

  // Buttons: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  // Wheel notches this frame (+y: turned away from the user).
  static Vector2 mouseScrollDelta();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // "Mouse ScrollWheel" (0.1 per notch), "Mouse X", "Mouse Y" (0.1 per pixel).
  static float GetAxis(std::string_view name);
};

}  // namespace engine
