/*
 * Keeps one pending sample per pointer id, which Press, Move and Release edit and Poll hands out.
 * Poll also advances the state: it clears the press flag and drops lifted pointers, so each call
 * counts as one frame.
 */
#include "engine/ui/ManualPointerInput.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

void ManualPointerInput::Press(const Vector2& position, int id) {
  // The lookup creates a default sample for a new id; its held flag is false, so it goes on to the
  // press below.
  PointerSample& s = pointers_[id];
  if (s.held) {
    Log::Warning("UI ManualPointerInput.Press: pointer " + std::to_string(id) + " is already down; moved instead");
    s.position = position;
    return;
  }
  s = PointerSample{position, true, false, true, id};
}

void ManualPointerInput::Move(const Vector2& position, int id) {
  auto it = pointers_.find(id);
  if (it == pointers_.end() || !it->second.held) return;  // moving a lifted pointer changes nothing
  it->second.position = position;
}

void ManualPointerInput::Release(const Vector2& position, int id) {
  auto it = pointers_.find(id);
  if (it == pointers_.end() || !it->second.held) {
    Log::Warning("UI ManualPointerInput.Release: pointer " + std::to_string(id) + " is not down");
    return;
  }
  it->second.position = position;
  it->second.released = true;
  // The entry stays in the map so that the next Poll can report the release; IsDown is already
  // false.
  it->second.held = false;
}

bool ManualPointerInput::IsDown(int id) const {
  auto it = pointers_.find(id);
  return it != pointers_.end() && it->second.held;
}

std::vector<PointerSample> ManualPointerInput::Poll() {
  std::vector<PointerSample> out;
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    out.push_back(it->second);
    // Cleared after the copy, so the press shows in one Poll while held stays set for later ones.
    it->second.pressed = false;
    if (it->second.released) {
      it = pointers_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

}  // namespace engine
