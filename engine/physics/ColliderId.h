#pragma once
// ColliderId: small value handle of a collider in a PhysicsWorld.
//
// The index names a slot, the generation tells apart the colliders that have
// used that slot over time. A destroyed collider's id stays stale forever:
// the world answers calls on it with a log line and a safe value.
#include <cstdint>

namespace engine {

struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live collider

  // True for ids handed out by a world (it may still be stale there).
  bool IsSet() const { return generation != 0; }
  friend bool operator==(ColliderId, ColliderId) = default;
};

}  // namespace engine
