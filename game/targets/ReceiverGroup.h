#pragma once
#include <vector>

#include "engine/scene/Field.h"

namespace engine {
class Renderer;
}

// One set of surfaces onto which a target could be removed; read by
// RemovalTarget::HasPossibleReceivers.
struct ReceiverGroup {
  std::vector<engine::Handle<engine::Renderer>> receivers;
  void VisitFields(engine::FieldVisitor& v);
};
