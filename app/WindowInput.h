#pragma once
// WindowInput: turns the window's platform events into the input system's
// raw events for the desktop game.
//
// y is flipped to the input module's bottom-left origin; mouse events SDL
// made up from touches are dropped (the real finger events come too);
// finger ids are renumbered to small touch ids (the lowest free one); key
// repeats are dropped (the input state tracks held keys itself); the wheel
// becomes a scroll event ("Mouse ScrollWheel"); a focus loss lets go of
// every held key, button and finger.
#include <cstdint>
#include <map>
#include <optional>

#include "engine/input/InputEvent.h"
#include "engine/platform/WindowEvent.h"

class WindowInput {
 public:
  // The input event for `e` on a drawable `heightPx` pixels high, or nothing
  // for events that carry no input.
  std::optional<engine::InputEvent> Translate(const engine::WindowEvent& e, int heightPx);

 private:
  int TouchId(int64_t fingerId, bool allocate);
  std::map<int64_t, int> touchIds_;
};
