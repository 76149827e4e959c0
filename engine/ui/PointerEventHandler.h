#pragma once
// PointerEventHandler: the interface a component implements (beside
// Component) to receive pointer events from the EventSystem. Part of the UI
// module.
//
// The event system sends an event to the nearest object, from the one under
// the pointer up through its parents, that has an enabled component which
// handles that event type; every such handler on that object gets it, in
// component order. A handler that says it handles a type takes that event
// from its parents even when it then ignores it (a non-interactable button
// still catches its clicks).
#include "engine/ui/PointerEventData.h"

namespace engine {

class PointerEventHandler {
 public:
  virtual ~PointerEventHandler() = default;
  virtual bool HandlesPointerEvent(PointerEventType type) const = 0;
  virtual void OnPointerEvent(PointerEventType type, PointerEventData& data) = 0;
};

}  // namespace engine
