/*
 * Keeps the screen's size and dpi in a service of the current Runtime, which the static calls look
 * up afresh each time and create when absent.
 */
#include "engine/input/Screen.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Screen& Screen::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    // No runtime: hand out a fresh default each time so nothing leaks between runs.
    static Screen fallback;
    // The setters land here too, so a size set without a runtime is gone at the next call.
    fallback = Screen();
    return fallback;
  }
  if (Screen* s = rt->Service<Screen>()) return *s;
  return *rt->SetService(std::make_unique<Screen>());
}

int Screen::width() { return Current().width_; }
int Screen::height() { return Current().height_; }
float Screen::dpi() { return Current().dpi_; }

void Screen::SetResolution(int widthPx, int heightPx) {
  if (widthPx < 1 || heightPx < 1) {
    Log::Warning("Screen.SetResolution: " + std::to_string(widthPx) + " x " + std::to_string(heightPx) +
                 " is not a size; sides below 1 pixel become 1");
  }
  Screen& s = Current();
  s.width_ = widthPx < 1 ? 1 : widthPx;
  s.height_ = heightPx < 1 ? 1 : heightPx;
}

// The comparison is false for NaN as well, so NaN also becomes 0.
void Screen::SetDpi(float dotsPerInch) { Current().dpi_ = dotsPerInch > 0 ? dotsPerInch : 0; }

}  // namespace engine
