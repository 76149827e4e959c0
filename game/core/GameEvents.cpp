/*
 * Renders event payloads as the short texts that the bus hands to its trace; Describe picks one
 * overload per argument, and Invoke asks for the texts only while a trace is set.
 */
#include "game/core/GameEvents.h"

#include <cstdio>
#include <stdexcept>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/solutions/LevelObject.h"
#include "game/targets/RemovalTarget.h"

QUINDLE_REGISTER_COMPONENT(Events)

std::string GameEvents::DescribeOne(RemovalTarget* t) {
  return t && t->gameObject() ? t->gameObject()->name() : std::string("null");
}

// An empty set reads "receivers []"; a destroyed member keeps its place, as in "receivers [Wall,
// (destroyed)]".
std::string GameEvents::DescribeOne(const ReceiverSet& s) {
  std::string out = "receivers [";
  bool first = true;
  for (const auto& r : s) {
    if (!first) out += ", ";
    first = false;
    out += r ? r->gameObject()->name() : std::string("(destroyed)");
  }
  return out + "]";
}

std::string GameEvents::DescribeOne(const std::shared_ptr<engine::Material>& m) { return m ? m->name() : "null"; }

std::string GameEvents::DescribeOne(float f) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 0.5 reads "0.5" and 2 reads "2".
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

std::string GameEvents::DescribeOne(int32_t i) { return std::to_string(i); }

std::string GameEvents::DescribeOne(const LevelObject* o) { return o ? o->nameText() : "null"; }

void Events::OnRemovalTargetRemoveTriggered() {
  throw std::logic_error("Events.OnRemovalTargetRemoveTriggered is not implemented");
}
