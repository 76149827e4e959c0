#pragma once
// WindowEvent: one platform event as a plain engine struct, so that nothing
// above the platform layer sees SDL types.
//
// Positions are in drawable pixels (the same pixels the renderer draws and
// reads back), origin at the top-left corner of the window, y growing
// downwards. Timestamps are milliseconds since the platform layer started.
#include <cstdint>

#include "engine/platform/Key.h"

namespace engine {

enum class WindowEventType : uint8_t {
  Quit,        // the user asked to close the window or the application
  Resize,      // width, height: the new drawable size in pixels (also after a move to another display)
  KeyDown,     // key, keycode, repeat
  KeyUp,       // key, keycode
  MouseDown,   // button, x, y, fromTouch
  MouseUp,     // button, x, y, fromTouch
  MouseMove,   // x, y, dx, dy, fromTouch
  MouseWheel,  // wheelX, wheelY (notches; positive y = away from the user)
  FingerDown,  // fingerId, x, y, pressure
  FingerMove,  // fingerId, x, y, dx, dy, pressure
  FingerUp,    // fingerId, x, y
  FocusLost,   // the window lost the keyboard focus (no releases follow for what is held)
};

enum class MouseButton : uint8_t { None = 0, Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

struct WindowEvent {
  WindowEventType type = WindowEventType::Quit;
  uint32_t timestampMs = 0;

  // Keys.
  Key key = Key::None;
  int32_t keycode = 0;  // raw platform keycode, for keys that have no engine name
  bool repeat = false;  // key down produced by holding the key

  // Mouse and touch, in pixels (see the banner); dx, dy are the motion since
  // the previous event of the same pointer.
  float x = 0, y = 0;
  float dx = 0, dy = 0;
  MouseButton button = MouseButton::None;
  // Set on mouse events the platform synthesised from a touch; input code
  // that handles the finger events should ignore these.
  bool fromTouch = false;
  float wheelX = 0, wheelY = 0;
  int64_t fingerId = 0;
  float pressure = 0;  // 0..1

  // Resize.
  int width = 0, height = 0;
};

}  // namespace engine
