#pragma once
// Physics: the runtime's PhysicsWorld behind static calls, with the collider
// and rigid-body components kept in step with their transforms.
//
// Ray casts are nearest-hit, of unlimited length by default, on every layer
// but layer 2 ("Ignore Raycast"); distances are measured from the ray origin.
// Before each query, colliders whose transform or layer changed since the last
// query are pushed to the world: a query after nothing moved costs nothing
// extra, however many colliders there are. Bodies step in a fixed-step loop at
// FramePhase::Physics, after input and before Start and Update.
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Rigidbody;

class Physics {
 public:
  // The current runtime's world (made, with its frame hook, on first use).
  static PhysicsWorld& World();
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = DefaultRaycastLayers);
  template <class RayT>
  static bool Raycast(const RayT& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      uint32_t layerMask = DefaultRaycastLayers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
  }
  // Raycast for many rays at once (see PhysicsWorld::RaycastBatch): the same
  // answers, cheaper per ray for rays that run close together.
  static void RaycastBatch(const std::vector<Vector3>& origins, const std::vector<Vector3>& directions,
                           std::vector<std::optional<RaycastHit>>& out, float maxDistance = kInfinity,
                           uint32_t layerMask = DefaultRaycastLayers);
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = kInfinity, uint32_t layerMask = DefaultRaycastLayers);
  // The collider component a hit belongs to.
  static Collider* ColliderOf(const RaycastHit& hit);

 private:
  friend struct PhysicsInternal;  // engine/physics/internal/PhysicsInternal.h
  static void UnregisterCollider(Collider* c);
  static void RegisterBody(Rigidbody* b);
  static void UnregisterBody(Rigidbody* b);
  static void SyncAll();
  static void QueueSync(Collider* c);
};

}  // namespace engine
