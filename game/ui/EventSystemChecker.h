#pragma once
// EventSystemChecker: makes sure its scene has a UI pointer system; when it
// has none, one is made on an object of its own.
#include "engine/scene/Component.h"

class EventSystemChecker : public engine::Component {
  QUINDLE_COMPONENT(EventSystemChecker)
 public:
  void Awake() override;
};
