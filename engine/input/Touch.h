#pragma once
// Touch: one finger on the screen as seen in the current frame.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase : uint8_t {
  Began,       // the finger went down this frame
  Moved,       // it moved since the last frame
  Stationary,  // it is down and did not move
  Ended,       // it was lifted this frame (last frame it is reported)
  Canceled,    // the system took it away this frame (last frame it is reported)
};

struct Touch {
  int fingerId = 0;          // stable while the finger is down
  Vector2 position{0};       // pixels, origin bottom left
  Vector2 deltaPosition{0};  // pixels moved since the last frame
  float deltaTime = 0;       // seconds since this touch's previous sample; 0 on Began
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;  // 2 for the second of two quick taps at nearly one place, ...
};

}  // namespace engine
