#pragma once
#include <vector>

#include "engine/scene/Component.h"

// The background objects touching this one. No behaviour: the receiver
// propagation of a removal walks these links to same-coloured neighbours.
class BackgroundLink : public engine::Component {
  QUINDLE_COMPONENT(BackgroundLink)
 public:
  std::vector<engine::Handle<engine::GameObject>> adjacentObjects;
  void VisitFields(engine::FieldVisitor& v) override;
};
