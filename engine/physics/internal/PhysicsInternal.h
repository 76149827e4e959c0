#pragma once
// PhysicsInternal: where the collider and rigid-body components register with
// the physics service. Not for game code.
#include "engine/physics/Physics.h"

namespace engine {

struct PhysicsInternal {
  // A collider only says when it leaves the world, so that a sync queued for
  // it is dropped.
  static void UnregisterCollider(Collider* c) { Physics::UnregisterCollider(c); }
  static void RegisterBody(Rigidbody* b) { Physics::RegisterBody(b); }
  static void UnregisterBody(Rigidbody* b) { Physics::UnregisterBody(b); }
  // Pushes every queued collider's change to the world.
  static void SyncAll() { Physics::SyncAll(); }
  // A collider whose transform or layer changed waits for the next sync.
  static void QueueSync(Collider* c) { Physics::QueueSync(c); }
};

}  // namespace engine
