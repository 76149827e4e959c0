#pragma once
// EventTrigger: pointer events of a UI object handed to callbacks. Part of
// the UI module (see PointerEventHandler.h for how events reach it).
//
// Each entry pairs an event type with a callback list. The trigger takes an
// event type only while it has an entry for it, so a trigger with drag
// entries alone lets clicks through to its parents. Entries come from the
// scene file, with the calls bound there (PersistentCall.h):
//   "triggers": [ { "eventID": "PointerClick",
//                   "callback": [ { "target": {"ref": "#menu"}, "component": "LevelSelectController",
//                                   "method": "StartCurrentLevel" } ] } ]
// and from code (AddListener).
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/PointerEventHandler.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class EventTrigger final : public Component, public PointerEventHandler {
  QUINDLE_COMPONENT(EventTrigger)
 public:
  struct Entry {
    PointerEventType eventID = PointerEventType::PointerClick;
    UIEvent<PointerEventData&> callback;
    void VisitFields(FieldVisitor& v) {
      v.Field("eventID", eventID);
      v.Field("callback", callback);
    }
  };
  std::vector<Entry> triggers;

  void VisitFields(FieldVisitor& v) override { v.Field("triggers", triggers); }

  // Adds `fn` to the entry for `type`, making the entry when there is none.
  UIEvent<PointerEventData&>::ListenerId AddListener(PointerEventType type, UIEvent<PointerEventData&>::Callback fn);
  // The entry for `type`, or nullptr.
  Entry* Find(PointerEventType type);

  bool HandlesPointerEvent(PointerEventType type) const override;
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;
};

}  // namespace engine
