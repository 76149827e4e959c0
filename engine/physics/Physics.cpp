#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// The runtime's physics: the world and the components in it.
struct PhysicsService {
  PhysicsWorld world;
  std::vector<Collider*> changed;  // each with queuedForSyncInternal set
  std::vector<Collider*> syncing;  // reused between syncs
  std::vector<Rigidbody*> bodies;
};

PhysicsService& Service() {
  Runtime* rt = Runtime::Current();
  if (auto* s = rt->Service<PhysicsService>()) return *s;
  auto* s = rt->SetService(std::make_unique<PhysicsService>());
  rt->AddFrameHook(FramePhase::Physics, [] {
    PhysicsService& svc = Service();
    if (svc.bodies.empty()) return;
    Physics::SyncAllInternal();
    svc.world.Step(Time::deltaTime());
    std::vector<Rigidbody*> bodies = svc.bodies;
    for (Rigidbody* b : bodies) b->WriteBackInternal();
  });
  return *s;
}

}  // namespace

PhysicsWorld& Physics::World() { return Service().world; }

void Physics::SyncAllInternal() {
  PhysicsService& svc = Service();
  if (svc.changed.empty()) return;
  svc.syncing.swap(svc.changed);
  for (Collider* c : svc.syncing) {
    c->queuedForSyncInternal = false;
    c->SyncInternal();
  }
  svc.syncing.clear();
}

void Physics::QueueSyncInternal(Collider* c) {
  c->queuedForSyncInternal = true;
  Service().changed.push_back(c);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
  SyncAllInternal();
  auto h = Service().world.Raycast(origin, direction, maxDistance, layerMask);
  if (!h) return false;
  hit = *h;
  return true;
}

void Physics::RaycastBatch(const std::vector<Vector3>& origins, const std::vector<Vector3>& directions,
                           std::vector<std::optional<RaycastHit>>& out, float maxDistance, uint32_t layerMask) {
  SyncAllInternal();
  const size_t count = std::min(origins.size(), directions.size());
  Service().world.RaycastBatch(origins.data(), directions.data(), count, out, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            uint32_t layerMask) {
  SyncAllInternal();
  return Service().world.RaycastAll(origin, direction, maxDistance, layerMask);
}

Collider* Physics::ColliderOf(const RaycastHit& hit) { return static_cast<Collider*>(hit.userData); }

void Physics::UnregisterColliderInternal(Collider* c) {
  if (!Runtime::Current()) return;
  PhysicsService& svc = Service();
  if (c->queuedForSyncInternal) {
    svc.changed.erase(std::remove(svc.changed.begin(), svc.changed.end(), c), svc.changed.end());
    c->queuedForSyncInternal = false;
  }
}
void Physics::RegisterBodyInternal(Rigidbody* b) { Service().bodies.push_back(b); }
void Physics::UnregisterBodyInternal(Rigidbody* b) {
  if (!Runtime::Current()) return;
  auto& v = Service().bodies;
  v.erase(std::remove(v.begin(), v.end(), b), v.end());
}

}  // namespace engine
