/*
 * Maps one window event to at most one input event. The finger map is the only state: a finger
 * down adds an entry through TouchId, a move looks it up, an up removes it and a focus loss
 * empties it, so a finger's events must arrive in order.
 */
#include "app/WindowInput.h"

#include <algorithm>

using namespace engine;

int WindowInput::TouchId(int64_t fingerId, bool allocate) {
  auto it = touchIds_.find(fingerId);
  if (it != touchIds_.end()) return it->second;
  if (!allocate) return -1;
  // Counts up past the ids in use: with 0 and 2 held, a new finger gets 1.
  int id = 0;
  while (std::any_of(touchIds_.begin(), touchIds_.end(), [id](const auto& entry) { return entry.second == id; })) ++id;
  touchIds_[fingerId] = id;
  return id;
}

std::optional<InputEvent> WindowInput::Translate(const WindowEvent& e, int heightPx) {
  // On a drawable 1080 pixels high, a window y of 100 becomes 980.
  const Vector2 at(e.x, static_cast<float>(heightPx) - e.y);
  auto button = [](MouseButton b) {
    switch (b) {
      case MouseButton::Left: return 0;
      case MouseButton::Right: return 1;
      case MouseButton::Middle: return 2;
      default: return -1;
    }
  };
  switch (e.type) {
    case WindowEventType::MouseDown:
    case WindowEventType::MouseUp: {
      const int b = button(e.button);
      // Buttons other than left, right and middle map to -1 and give no event.
      if (e.fromTouch || b < 0) return std::nullopt;
      return InputEvent::Mouse(
          e.type == WindowEventType::MouseDown ? InputEventType::MouseDown : InputEventType::MouseUp, b, at);
    }
    case WindowEventType::MouseMove:
      if (e.fromTouch) return std::nullopt;
      return InputEvent::Mouse(InputEventType::MouseMove, 0, at);
    case WindowEventType::MouseWheel:
      if (e.fromTouch) return std::nullopt;
      return InputEvent::ScrollBy(Vector2(e.wheelX, e.wheelY));
    case WindowEventType::FingerDown:
      return InputEvent::TouchAt(InputEventType::TouchDown, TouchId(e.fingerId, true), at);
    case WindowEventType::FingerMove: {
      const int id = TouchId(e.fingerId, false);
      // A finger still down across a focus loss is no longer in the map; giving it an id here
      // would report moves for a touch that never began.
      if (id < 0) return std::nullopt;
      return InputEvent::TouchAt(InputEventType::TouchMove, id, at);
    }
    case WindowEventType::FingerUp: {
      const int id = TouchId(e.fingerId, false);
      if (id < 0) return std::nullopt;
      // The id was read first, so the up event still carries it while the number becomes free for
      // the next finger.
      touchIds_.erase(e.fingerId);
      return InputEvent::TouchAt(InputEventType::TouchUp, id, at);
    }
    case WindowEventType::KeyDown:
    case WindowEventType::KeyUp: {
      if (e.repeat || e.key == Key::None) return std::nullopt;
      const KeyCode key = e.key;
      return InputEvent::KeyEvent(e.type == WindowEventType::KeyDown ? InputEventType::KeyDown : InputEventType::KeyUp,
                                  key);
    }
    case WindowEventType::FocusLost:
      // Fingers down now get no up events; the next touches start afresh.
      touchIds_.clear();
      return InputEvent::Of(InputEventType::FocusLost);
    default: return std::nullopt;
  }
}
