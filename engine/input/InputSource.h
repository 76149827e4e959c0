#pragma once
// InputSource: where raw input events come from (the window, an input
// script). The input system polls every source once per frame, in the input
// phase, on the main thread.
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends, in order, the events that are due at `gameTime` (seconds) and
  // were not handed out before.
  virtual void Poll(double gameTime, std::vector<InputEvent>& out) = 0;
};

}  // namespace engine
