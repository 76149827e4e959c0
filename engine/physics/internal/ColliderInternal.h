#pragma once
// ColliderInternal: the engine's side of a Collider, for the physics service
// and rigid bodies. Not for game code.
#include "engine/physics/Collider.h"

namespace engine {

struct ColliderInternal {
  // Its shape in the physics world (unset while it has none).
  static ColliderId Id(const Collider& c) { return c.id_; }
  // Pushes a changed transform or layer to the world; the physics service
  // calls it for the colliders whose transform told of a change since their
  // last sync.
  static void Sync(Collider& c) { c.Sync(); }
  // Waiting for that sync.
  static bool& QueuedForSync(Collider& c) { return c.queuedForSync_; }
};

}  // namespace engine
