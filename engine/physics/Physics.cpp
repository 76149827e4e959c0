/*
 * Holds one physics world per runtime, created on first use, and routes component registrations
 * and ray queries to it. Moved colliders collect in a queue that is flushed before a query or a
 * body step, so repeated moves in between cost one update per collider. Reaching the world needs a
 * current runtime; the two unregister calls do nothing without one.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/internal/ColliderInternal.h"
#include "engine/physics/internal/RigidbodyInternal.h"
#include "engine/physics/internal/PhysicsInternal.h"

namespace engine {
namespace {

// The runtime's physics: the world and the components in it.
struct PhysicsService {
  PhysicsWorld world;
  std::vector<Collider*> changed;  // each with its queued flag set
  std::vector<Collider*> syncing;  // reused between syncs
  std::vector<Rigidbody*> bodies;
};

PhysicsService& Service() {
  Runtime* rt = Runtime::Current();
  if (auto* s = rt->Service<PhysicsService>()) return *s;
  auto* s = rt->SetService(std::make_unique<PhysicsService>());
  rt->AddFrameHook(FramePhase::Physics, [] {
    PhysicsService& svc = Service();
    // Without bodies the step is skipped, and queued colliders wait for the next query.
    if (svc.bodies.empty()) return;
    PhysicsInternal::SyncAll();
    svc.world.Step(Time::deltaTime());
    // A copy, so that bodies registered or removed during WriteBack cannot invalidate the loop.
    std::vector<Rigidbody*> bodies = svc.bodies;
    for (Rigidbody* b : bodies) RigidbodyInternal::WriteBack(*b);
  });
  return *s;
}

}  // namespace

PhysicsWorld& Physics::World() { return Service().world; }

void Physics::SyncAll() {
  PhysicsService& svc = Service();
  if (svc.changed.empty()) return;
  // Swapping leaves an empty queue for colliders queued during the loop and keeps both buffers'
  // capacity for reuse.
  svc.syncing.swap(svc.changed);
  for (Collider* c : svc.syncing) {
    // Cleared before Sync, so a change that arrives meanwhile can queue the collider again.
    ColliderInternal::QueuedForSync(*c) = false;
    ColliderInternal::Sync(*c);
  }
  svc.syncing.clear();
}

void Physics::QueueSync(Collider* c) {
  ColliderInternal::QueuedForSync(*c) = true;
  Service().changed.push_back(c);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
  SyncAll();
  auto h = Service().world.Raycast(origin, direction, maxDistance, layerMask);
  if (!h) return false;
  hit = *h;
  return true;
}

void Physics::RaycastBatch(const std::vector<Vector3>& origins, const std::vector<Vector3>& directions,
                           std::vector<std::optional<RaycastHit>>& out, float maxDistance, uint32_t layerMask) {
  SyncAll();
  // Surplus entries of the longer vector are ignored: 3 origins with 2 directions cast 2 rays.
  const size_t count = std::min(origins.size(), directions.size());
  Service().world.RaycastBatch(origins.data(), directions.data(), count, out, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            uint32_t layerMask) {
  SyncAll();
  return Service().world.RaycastAll(origin, direction, maxDistance, layerMask);
}

// Collider::Register stores a Collider pointer as user data, so the cast back must name that same
// type, not a derived one.
Collider* Physics::ColliderOf(const RaycastHit& hit) { return static_cast<Collider*>(hit.userData); }

void Physics::UnregisterCollider(Collider* c) {
  if (!Runtime::Current()) return;
  PhysicsService& svc = Service();
  // The flag tells whether the queue holds this collider, which spares the linear search when it
  // does not.
  if (ColliderInternal::QueuedForSync(*c)) {
    svc.changed.erase(std::remove(svc.changed.begin(), svc.changed.end(), c), svc.changed.end());
    ColliderInternal::QueuedForSync(*c) = false;
  }
}
void Physics::RegisterBody(Rigidbody* b) { Service().bodies.push_back(b); }
void Physics::UnregisterBody(Rigidbody* b) {
  if (!Runtime::Current()) return;
  auto& v = Service().bodies;
  v.erase(std::remove(v.begin(), v.end(), b), v.end());
}

}  // namespace engine
