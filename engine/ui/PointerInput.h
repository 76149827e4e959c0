#pragma once
// PointerInput: where the EventSystem gets its pointer samples. Part of the
// UI module.
//
// The event system polls its source once per frame (in its Update) and gets
// one sample per pointer that is down or changed this frame. The default
// source, InputPointerSource, reads the engine's Input (touches, else the
// left mouse button); tests and tools plug in a ManualPointerInput instead
// (EventSystem::SetPointerInput).
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct PointerSample {
  Vector2 position{0};    // pixels, origin bottom left
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame (position is where it was lifted)
  bool held = false;      // is down after this frame
  int id = 0;             // finger id, -1 for the mouse
};

class PointerInput {
 public:
  virtual ~PointerInput() = default;
  // This frame's samples, in a stable order of pointers.
  virtual std::vector<PointerSample> Poll() = 0;
};

}  // namespace engine
