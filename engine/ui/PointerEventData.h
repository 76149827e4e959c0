#pragma once
// PointerEventData: what a pointer event tells its handler. Part of the UI
// module (EventSystem.h sends these). Positions are screen pixels, origin
// bottom left.
#include <utility>

#include "engine/core/Math.h"
#include "engine/scene/Field.h"

namespace engine {

enum class PointerEventType {
  PointerDown,   // the pointer went down over the object
  PointerUp,     // the pointer that went down over it was lifted (anywhere)
  PointerClick,  // lifted over the same object, without having moved past the drag threshold
  BeginDrag,     // moved past the drag threshold while down
  Drag,          // moved while dragging
  EndDrag,       // lifted after a drag
};

template <>
struct EnumNames<PointerEventType> {
  static constexpr std::pair<int, const char*> values[] = {{0, "PointerDown"}, {1, "PointerUp"}, {2, "PointerClick"},
                                                           {3, "BeginDrag"},   {4, "Drag"},      {5, "EndDrag"}};
};

struct PointerEventData {
  Vector2 position{0};       // where the pointer is now
  Vector2 delta{0};          // moved since the previous sample
  Vector2 pressPosition{0};  // where it went down
  int pointerId = 0;         // finger id for touches, -1 for the mouse
  bool dragging = false;     // a drag has begun (set before BeginDrag is sent)
  int clickCount = 0;        // 1 for a single click, 2 for a quick second one on the same object, ...
};

}  // namespace engine
