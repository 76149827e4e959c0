#pragma once
// InputEvent: one raw, timed input event, as sources hand them to the input
// state. Positions are pixels with the origin at the bottom left (the window
// layer flips its top-left y before handing events over).
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class InputEventType : uint8_t {
  TouchDown,    // id, position
  TouchMove,    // id, position
  TouchUp,      // id, position when hasPosition (else the last one)
  TouchCancel,  // id
  MouseDown,    // button, position when hasPosition
  MouseUp,      // button, position when hasPosition
  MouseMove,    // position
  KeyDown,      // key
  KeyUp,        // key
  Scroll,       // scroll (notches; +y = wheel turned away from the user)
  Screen,       // screenWidth, screenHeight (pixels, 0 = unchanged), dpi (< 0 = unchanged)
  FocusLost,    // the window lost the input focus: whatever is held is let go
};

struct InputEvent {
  InputEventType type = InputEventType::MouseMove;
  double time = 0;  // seconds on the source's clock (game time for scripts); informative for queued events
  int id = 0;       // finger id (touch events)
  int button = 0;   // 0 left, 1 right, 2 middle, up to InputState::kMouseButtons - 1
  KeyCode key = KeyCode::None;
  Vector2 position{0};
  bool hasPosition = true;
  Vector2 scroll{0};
  int screenWidth = 0, screenHeight = 0;
  float dpi = -1;

  static InputEvent TouchAt(InputEventType type, int id, Vector2 pos, double t = 0) {
    InputEvent e;
    e.type = type;
    e.id = id;
    e.position = pos;
    e.time = t;
    return e;
  }
  static InputEvent Mouse(InputEventType type, int button, Vector2 pos, double t = 0) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.position = pos;
    e.time = t;
    return e;
  }
  static InputEvent KeyEvent(InputEventType type, KeyCode key, double t = 0) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.time = t;
    return e;
  }
  static InputEvent Of(InputEventType type, double t = 0) {
    InputEvent e;
    e.type = type;
    e.time = t;
    return e;
  }
  static InputEvent ScrollBy(Vector2 notches, double t = 0) {
    InputEvent e;
    e.type = InputEventType::Scroll;
    e.scroll = notches;
    e.time = t;
    return e;
  }
};

}  // namespace engine
