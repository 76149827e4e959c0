/*
 * Keeps callback lists by pointer event type and runs those that match an incoming event. The
 * entries in triggers decide both which types HandlesPointerEvent accepts and what OnPointerEvent
 * calls.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/scene/ComponentRegistry.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(EventTrigger)

EventTrigger::Entry* EventTrigger::Find(PointerEventType type) {
  for (Entry& e : triggers)
    if (e.eventID == type) return &e;
  return nullptr;
}

// When several entries share a type, the listener joins the first, the one Find returns.
UIEvent<PointerEventData&>::ListenerId EventTrigger::AddListener(PointerEventType type,
                                                                 UIEvent<PointerEventData&>::Callback fn) {
  Entry* e = Find(type);
  if (!e) {
    triggers.emplace_back();
    triggers.back().eventID = type;
    e = &triggers.back();
  }
  return e->callback.AddListener(std::move(fn));
}

bool EventTrigger::HandlesPointerEvent(PointerEventType type) const {
  for (const Entry& e : triggers)
    if (e.eventID == type) return true;
  return false;
}

void EventTrigger::OnPointerEvent(PointerEventType type, PointerEventData& data) {
  // Entries of the same type all run, in order; copy first since a callback may add entries.
  std::vector<const UIEvent<PointerEventData&>*> matching;
  for (const Entry& e : triggers)
    if (e.eventID == type) matching.push_back(&e.callback);
  std::vector<UIEvent<PointerEventData&>> copies;
  copies.reserve(matching.size());
  // The pointers lead into triggers, so all copying must finish before the first Invoke; a
  // callback that grows the vector could otherwise leave them dangling.
  for (auto* m : matching) copies.push_back(*m);
  for (auto& c : copies) c.Invoke(data);
}

}  // namespace engine
