/*
 * Translates the engine's touch and mouse state into pointer samples, one per touch, or at most
 * one for the mouse when there are no touches.
 */
#include "engine/ui/InputPointerSource.h"

#include "engine/input/Input.h"

namespace engine {

std::vector<PointerSample> InputPointerSource::Poll() {
  std::vector<PointerSample> out;
  int n = Input::touchCount();
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      Touch t = Input::GetTouch(i);
      PointerSample s;
      s.position = t.position;
      s.id = t.fingerId;
      s.pressed = t.phase == TouchPhase::Began;
      s.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      // A touch that began this frame counts as held too, so pressed and held are set together.
      s.held = !s.released;
      out.push_back(s);
    }
    return out;
  }
  PointerSample m;
  m.id = -1;
  m.position = Input::mousePosition();
  m.pressed = Input::GetMouseButtonDown(0);
  m.released = Input::GetMouseButtonUp(0);
  m.held = Input::GetMouseButton(0);
  // An idle mouse yields no sample, so hovering alone is not reported.
  if (m.pressed || m.released || m.held) out.push_back(m);
  return out;
}

}  // namespace engine
