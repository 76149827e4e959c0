#pragma once
// CanvasInternal: the engine's side of a Canvas, for the UI layout. Not for
// game code.
#include "engine/ui/Canvas.h"

namespace engine {

struct CanvasInternal {
  // The screen rect in pixels (0, 0, Screen::width(), Screen::height()).
  static Rect ScreenRect() { return Canvas::ScreenRect(); }
};

}  // namespace engine
