/*
 * Keeps a table of colliders and passes changes on to two helpers: a backend that answers ray
 * queries, and a rigid body simulation that exists once the first body is added. Both helpers know
 * a collider by its slot in the table, and the generation stored there tells a live id from a
 * stale one. A cast goes through MakeQuery, the backend and FillHit, which turns the slot found
 * back into an id and user pointer. Step runs the other way: the simulation hands out new
 * matrices, and ApplyTransform gives them to the queries alone.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/physics/internal/RayQueryBackend.h"
#include "engine/physics/internal/RigidBodySimulation.h"
#include "engine/physics/internal/TransformParts.h"
#include "engine/physics/internal/TriangleMesh.h"

namespace engine {

using physics_internal::BackendHit;
using physics_internal::RayQuery;
using physics_internal::TriangleMesh;

PhysicsBackend DefaultPhysicsBackend() {
#if defined(QUINDLE_PHYSICS_BULLET_QUERIES)
  return PhysicsBackend::Bullet;
#else
  return PhysicsBackend::Embree;
#endif
}

namespace {

// With the default step of 0.02 s, one call advances the simulation by at most 0.16 s.
constexpr int kMaxStepsPerCall = 8;

// One slot of the table. Destroying a collider resets its slot to these defaults, except for the
// generation.
struct Collider {
  // What a hit reads comes first, in one cache line.
  uint32_t generation = 1;
  bool alive = false;
  ColliderShapeType type = ColliderShapeType::Box;
  void* userData = nullptr;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  // Shared: MeshFor can give the same mesh to several colliders.
  std::shared_ptr<const TriangleMesh> mesh;
  // The matrix as last given by the caller or the simulation, kept even when it is singular;
  // GetTransform and GetPose read it.
  glm::mat4 transform{1.0f};
  glm::mat4 meshToWorld{1.0f};  // transform × the shape's own placement
  int layer = kDefaultLayer;
  bool enabled = true;
  // Follows from meshToWorld, so it must be worked out again whenever that changes.
  bool invertible = true;
  bool queryable = true;  // false for a mesh with no triangle: the backend never sees it

  // The backend is told this combined state, not `enabled` alone, so enabling a collider that is
  // scaled flat does not make it hittable.
  bool Hittable() const { return enabled && invertible; }
};

// A slot on its first collider reads like "3:1"; after one destroy and reuse it reads "3:2".
std::string IdText(ColliderId id) { return std::to_string(id.index) + ":" + std::to_string(id.generation); }

// The ray library takes origins up to about 1.8e18 in each coordinate and
// aborts beyond; we stop well before.
constexpr float kMaxRayOrigin = 1e18f;

bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Fits the shared unit mesh to the shape: a point p goes to center + p × size. Absolute values
// keep a negative size from mirroring the mesh. The floor keeps a zero size from giving a zero
// determinant: a box of size (1, 0, 1) gets 1e-6, far above the limit in Invertible.
glm::mat4 ShapePlacement(const Collider& c) {
  switch (c.type) {
    case ColliderShapeType::Box:
      return glm::scale(glm::translate(glm::mat4(1.0f), c.center), glm::max(glm::abs(c.size), glm::vec3(1e-6f)));
    case ColliderShapeType::Sphere:
      return glm::scale(glm::translate(glm::mat4(1.0f), c.center), glm::vec3(std::max(std::abs(c.radius), 1e-6f)));
    case ColliderShapeType::Mesh: break;
  }
  return glm::mat4(1.0f);
}

// The determinant of the upper 3×3 part ignores translation. A uniform scale of 0.001 gives 1e-9
// and passes, while a zero scale on one axis gives 0 and fails. The absolute value lets mirroring
// matrices through.
bool Invertible(const glm::mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return std::abs(glm::determinant(glm::mat3(m))) > 1e-18f;
}

}  // namespace

// The constructor always fills `queries`, so it is used without a null check; `simulation` needs
// one at each use.
struct PhysicsWorld::Impl {
  PhysicsBackend backend = PhysicsBackend::Embree;
  std::unique_ptr<physics_internal::RayQueryBackend> queries;
  // Null until the first AddRigidBody, which copies the live colliders into it.
  std::unique_ptr<physics_internal::RigidBodySimulation> simulation;
  // Growing this vector moves its elements, so a Collider pointer or reference does not outlive a
  // CreateCollider call.
  std::vector<Collider> colliders;  // by slot
  std::vector<uint32_t> freeSlots;
  size_t liveCount = 0;
  // Weak, so the cache does not keep a mesh alive. An expired entry stays until a new mesh with
  // the same key replaces it.
  std::unordered_map<std::string, std::weak_ptr<const TriangleMesh>> meshCache;
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  float fixedTimeStep = 0.02f;
  // Seconds taken in by Step but not yet simulated.
  float accumulator = 0.0f;
  // Reused by RaycastAll to save an allocation for each cast.
  std::vector<BackendHit> scratch;
  std::vector<RayQuery> batchQueries;  // reused by RaycastBatch
  // Filled only when a batch holds a bad ray; otherwise it may hold values from an earlier batch.
  std::vector<size_t> batchIndex;
  std::vector<std::optional<BackendHit>> batchFound;

  // The live collider named by `id`, or nullptr with a log line naming `call`.
  Collider* Find(ColliderId id, const char* call) {
    // The range test must come first, as it guards the two reads. Generations start at 1 and skip
    // 0, so an id with generation 0 never matches.
    if (id.index < colliders.size() && colliders[id.index].alive && colliders[id.index].generation == id.generation)
      return &colliders[id.index];
    Log::Error(std::string("PhysicsWorld.") + call + ": collider " + IdText(id) + " is stale or was never made.");
    return nullptr;
  }

  std::shared_ptr<const TriangleMesh> MeshFor(const ColliderShape& shape) {
    switch (shape.type) {
      case ColliderShapeType::Box: return TriangleMesh::UnitBox();
      case ColliderShapeType::Sphere: return TriangleMesh::UnitSphere();
      case ColliderShapeType::Mesh: break;
    }
    // A cached mesh is returned without comparing the geometry, so a key must stand for one
    // geometry as long as a collider still holds its mesh.
    if (!shape.meshKey.empty())
      if (auto it = meshCache.find(shape.meshKey); it != meshCache.end())
        if (auto cached = it->second.lock()) return cached;
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->positions = shape.positions;
    // Integer division rounds down to whole triangles: 8 indices give 6.
    const size_t whole = shape.indices.size() / 3 * 3;
    if (whole != shape.indices.size())
      Log::Warning("PhysicsWorld.CreateCollider: mesh '" + shape.meshKey + "' has " +
                   std::to_string(shape.indices.size()) + " indices, not a multiple of 3; the last ones are ignored.");
    size_t dropped = 0;
    for (size_t i = 0; i < whole; i += 3) {
      const uint32_t a = shape.indices[i], b = shape.indices[i + 1], c = shape.indices[i + 2];
      // With 4 positions, indices 0 to 3 pass. One bad index drops the whole triangle, and the
      // later ones move up a place in the stored mesh.
      if (a >= shape.positions.size() || b >= shape.positions.size() || c >= shape.positions.size()) {
        ++dropped;
        continue;
      }
      mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }
    if (dropped > 0)
      Log::Warning("PhysicsWorld.CreateCollider: mesh '" + shape.meshKey + "' has " + std::to_string(dropped) +
                   " triangles with indices past its " + std::to_string(shape.positions.size()) +
                   " positions; they are ignored.");
    if (mesh->TriangleCount() == 0)
      Log::Warning("PhysicsWorld.CreateCollider: mesh '" + shape.meshKey + "' has no triangle; rays never hit it.");
    // A mesh without a key is never shared, even with a collider made from the same shape.
    if (!shape.meshKey.empty()) meshCache[shape.meshKey] = mesh;
    return mesh;
  }

  // Gives the simulation the plain shape values; the collider's matrix is passed beside them,
  // without the shape placement in it.
  physics_internal::SimulationShape SimulationShapeOf(const Collider& c) const {
    physics_internal::SimulationShape shape;
    shape.type = c.type;
    shape.center = c.center;
    shape.size = c.size;
    shape.radius = c.radius;
    shape.mesh = c.mesh;
    return shape;
  }

  // Pushes a new collider matrix to the queries (and not to the simulation).
  void ApplyTransform(uint32_t slot, const glm::mat4& transform) {
    Collider& c = colliders[slot];
    // Must be read before `invertible` changes, or the comparison at the end would miss the
    // change.
    const bool wasHittable = c.Hittable();
    c.transform = transform;
    c.meshToWorld = transform * ShapePlacement(c);
    c.invertible = Invertible(c.meshToWorld);
    // The backend has no entry for this slot; the table is already up to date.
    if (!c.queryable) return;
    // A singular matrix would poison the backends' inverses; keep the last
    // good one there while the collider cannot be hit.
    if (c.invertible) queries->SetTransform(slot, c.meshToWorld);
    // Comes after the matrix, so a collider that returns from a singular matrix is switched on in
    // its new place. Scaled to 0 and back to 1, it sends SetHittable(false), then later the matrix
    // and SetHittable(true).
    if (wasHittable != c.Hittable()) queries->SetHittable(slot, c.Hittable());
  }

  // Writes the query for a ray into `query` where it lies (a query built
  // aside and copied in was read back with wider loads than it was written
  // with, which stalls), or returns false for a ray that cannot hit: `call`
  // names the caller in the log line for a bad ray; nullptr logs nothing.
  bool MakeQuery(RayQuery& query, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 uint32_t layerMask, const char* call) const {
    // Computed from squares, so (1e20, 0, 0) overflows to infinity and (1e-30, 0, 0) underflows to
    // zero; the test below turns both down.
    const float length = glm::length(direction);
    const glm::vec3 reach = glm::abs(origin);
    // Written so that a NaN anywhere fails it. A finite length means a
    // finite direction, and an origin within reach is finite.
    if (!(length > 0.0f && length <= std::numeric_limits<float>::max() && reach.x <= kMaxRayOrigin &&
          reach.y <= kMaxRayOrigin && reach.z <= kMaxRayOrigin && maxDistance >= 0.0f))
      return RejectQuery(origin, direction, length, call);
    query.origin = origin;
    // A unit direction makes distances world units: (0, 0, 5) becomes (0, 0, 1), and maxDistance
    // needs no scaling.
    query.direction = direction / length;
    query.maxDistance = maxDistance;
    query.layerMask = layerMask;
    return true;
  }

  // The log line for a ray MakeQuery turned down; false.
  [[gnu::cold, gnu::noinline]] static bool RejectQuery(glm::vec3 origin, glm::vec3 direction, float length,
                                                       const char* call) {
    if (!call) return false;
    if (!IsFinite(origin) || !IsFinite(direction) || !(length > 0.0f) || !std::isfinite(length))
      Log::Error(std::string("PhysicsWorld.") + call +
                 ": the ray needs a finite origin and a finite non-zero direction.");
    else if (glm::any(glm::greaterThan(glm::abs(origin), glm::vec3(kMaxRayOrigin))))
      Log::Error(std::string("PhysicsWorld.") + call + ": a ray from " + std::to_string(origin.x) + ", " +
                 std::to_string(origin.y) + ", " + std::to_string(origin.z) +
                 " is farther out than ray casts can go; it hits nothing.");
    // Otherwise a negative or NaN length: nothing to find, nothing to say.
    return false;
  }

  // Fills `hit` where it lies (a hit built aside and copied in cost a
  // noticeable share of a single cast).
  void FillHit(const RayQuery& query, const BackendHit& found, RaycastHit& hit) const {
    // The backend knows only slots; the current generation from the table completes the id.
    const Collider& c = colliders[found.slot];
    hit.distance = found.distance;
    // Relies on the unit direction from MakeQuery: origin (0, 1, 0), direction (0, 0, 1) and
    // distance 5 give (0, 1, 5).
    hit.point = query.origin + query.direction * found.distance;
    hit.normal = found.normal;
    hit.collider = ColliderId{found.slot, c.generation};
    hit.userData = c.userData;
    // Boxes and spheres are cast against as triangle meshes too, but their triangle numbers mean
    // nothing to the caller.
    hit.triangleIndex = c.type == ColliderShapeType::Mesh ? found.triangle : -1;
  }
};

PhysicsWorld::PhysicsWorld(PhysicsBackend backend) : impl_(std::make_unique<Impl>()) {
#if !defined(__EMSCRIPTEN__)  // Embree has no wasm build: there Bullet answers
  if (backend == PhysicsBackend::Embree) impl_->queries = physics_internal::MakeEmbreeRayQueries();
#endif
  // Reached without queries when Bullet was asked for, when Embree gave none, or in a wasm build.
  // `backend` is changed as well, so that Backend() reports the one that answers.
  if (!impl_->queries) {
    backend = PhysicsBackend::Bullet;
    impl_->queries = physics_internal::MakeBulletRayQueries();
  }
  impl_->backend = backend;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsBackend PhysicsWorld::Backend() const { return impl_->backend; }

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
  Impl& w = *impl_;
  uint32_t slot;
  if (!w.freeSlots.empty()) {
    // A reused slot keeps the generation DestroyCollider left in it, so ids of its former collider
    // stay stale.
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(w.colliders.size());
    w.colliders.emplace_back();
  }
  // Taken only after emplace_back, which may move the elements.
  Collider& c = w.colliders[slot];
  c.alive = true;
  c.type = desc.shape.type;
  c.center = desc.shape.center;
  c.size = desc.shape.size;
  c.radius = desc.shape.radius;
  c.mesh = w.MeshFor(desc.shape);
  c.queryable = c.mesh->TriangleCount() > 0;
  c.layer = desc.layer;
  if (desc.layer < 0 || desc.layer >= kLayerCount) {
    Log::Error("PhysicsWorld.CreateCollider: layer " + std::to_string(desc.layer) + " is outside 0..31; using " +
               std::to_string(std::clamp(desc.layer, 0, kLayerCount - 1)) + ".");
    // Clamping turns -3 into 0 and 40 into 31.
    c.layer = std::clamp(desc.layer, 0, kLayerCount - 1);
  }
  c.enabled = desc.enabled;
  c.userData = desc.userData;
  c.transform = desc.transform;
  c.meshToWorld = desc.transform * ShapePlacement(c);
  c.invertible = Invertible(c.meshToWorld);
  // The identity stands in for a singular matrix. Hittable is false in that case, so no ray meets
  // it there, and ApplyTransform sends the real matrix once there is a usable one.
  if (c.queryable) w.queries->Add(slot, c.mesh, c.invertible ? c.meshToWorld : glm::mat4(1.0f), c.layer, c.Hittable());
  // Not tied to `queryable`: the simulation is told of every new collider, with the plain collider
  // matrix.
  if (w.simulation) w.simulation->AddCollider(slot, w.SimulationShapeOf(c), c.transform, c.enabled);
  ++w.liveCount;
  return ColliderId{slot, c.generation};
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  Impl& w = *impl_;
  Collider* c = w.Find(id, "DestroyCollider");
  if (!c) return;
  // The helpers let go of the slot before the reset below, which would overwrite `queryable`.
  if (c->queryable) w.queries->Remove(id.index);
  if (w.simulation) w.simulation->RemoveCollider(id.index);
  // Generation 4294967295 wraps to 0 and is moved on to 1, so 0 is never handed out.
  const uint32_t next = c->generation + 1 == 0 ? 1 : c->generation + 1;
  *c = Collider{};
  c->generation = next;
  w.freeSlots.push_back(id.index);
  --w.liveCount;
}

// The same test as Find, but silent, so callers can probe an id without a log line.
bool PhysicsWorld::IsValid(ColliderId id) const {
  const auto& colliders = impl_->colliders;
  return id.index < colliders.size() && colliders[id.index].alive && colliders[id.index].generation == id.generation;
}

size_t PhysicsWorld::ColliderCount() const { return impl_->liveCount; }

// Updates the table and queries, then the simulation. Step uses ApplyTransform instead, since its
// matrices come from the simulation and must not be sent back.
void PhysicsWorld::SetTransform(ColliderId id, const glm::mat4& transform) {
  if (!impl_->Find(id, "SetTransform")) return;
  impl_->ApplyTransform(id.index, transform);
  if (impl_->simulation) impl_->simulation->SetTransform(id.index, transform);
}

glm::mat4 PhysicsWorld::GetTransform(ColliderId id) const {
  const Collider* c = impl_->Find(id, "GetTransform");
  return c ? c->transform : glm::mat4(1.0f);
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
  Collider* c = impl_->Find(id, "SetEnabled");
  if (!c || c->enabled == enabled) return;
  const bool wasHittable = c->Hittable();
  c->enabled = enabled;
  // A collider with a singular matrix stays unhittable either way, so the backend hears nothing;
  // the simulation is still told.
  if (c->queryable && wasHittable != c->Hittable()) impl_->queries->SetHittable(id.index, c->Hittable());
  if (impl_->simulation) impl_->simulation->SetEnabled(id.index, enabled);
}

bool PhysicsWorld::IsEnabled(ColliderId id) const {
  const Collider* c = impl_->Find(id, "IsEnabled");
  return c && c->enabled;
}

// Refuses a bad layer where CreateCollider clamps it, because here there is an old layer to keep.
// Only the queries are told, as layers play no part in the simulation's calls.
void PhysicsWorld::SetLayer(ColliderId id, int layer) {
  Collider* c = impl_->Find(id, "SetLayer");
  if (!c) return;
  if (layer < 0 || layer >= kLayerCount) {
    Log::Error("PhysicsWorld.SetLayer: layer " + std::to_string(layer) +
               " is outside 0..31; the collider keeps layer " + std::to_string(c->layer) + ".");
    return;
  }
  if (c->layer == layer) return;
  c->layer = layer;
  if (c->queryable) impl_->queries->SetLayer(id.index, layer);
}

int PhysicsWorld::GetLayer(ColliderId id) const {
  const Collider* c = impl_->Find(id, "GetLayer");
  return c ? c->layer : 0;
}

void PhysicsWorld::SetUserData(ColliderId id, void* userData) {
  if (Collider* c = impl_->Find(id, "SetUserData")) c->userData = userData;
}

void* PhysicsWorld::GetUserData(ColliderId id) const {
  const Collider* c = impl_->Find(id, "GetUserData");
  return c ? c->userData : nullptr;
}

void PhysicsWorld::SetQueriesHitBackFaces(bool hitBackFaces) { impl_->queries->SetHitBackFaces(hitBackFaces); }

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                uint32_t layerMask) {
  std::optional<RaycastHit> result;
  RayQuery query;
  if (!impl_->MakeQuery(query, origin, direction, maxDistance, layerMask, "Raycast")) return result;
  BackendHit found;
  // The hit is created inside `result` only when something was found, so an empty result means
  // either a miss or a rejected ray.
  if (impl_->queries->Closest(query, found)) impl_->FillHit(query, found, result.emplace());
  return result;
}

void PhysicsWorld::RaycastBatch(const glm::vec3* origins, const glm::vec3* directions, size_t count,
                                std::vector<std::optional<RaycastHit>>& out, float maxDistance, uint32_t layerMask) {
  Impl& w = *impl_;
  // Entries kept from an earlier call may still hold hits, so each one is either filled or reset
  // below.
  out.resize(count);
  // These buffers only grow; past `kept` they hold leftovers that must not be read.
  if (w.batchQueries.size() < count) {
    w.batchQueries.resize(count);
    w.batchFound.resize(count);
  }
  // The rays that can hit, in order; `batchIndex` says where each came from
  // once a bad ray has dropped out.
  size_t kept = 0;
  // Also marks that a ray has dropped out, so that positions in the batch no longer match those in
  // `out`.
  bool logged = false;
  for (size_t i = 0; i < count; ++i) {
    // Writes straight into the next free place; after a bad ray the next ray uses the same place
    // again.
    if (!w.MakeQuery(w.batchQueries[kept], origins[i], directions[i], maxDistance, layerMask,
                     logged ? nullptr : "RaycastBatch")) {
      if (!logged) {  // one line for the batch
        logged = true;
        w.batchIndex.resize(count);
        // The rays before the first bad one kept their own positions. With ray 1 of 0..3 bad,
        // `batchIndex` ends as 0, 2, 3.
        for (size_t k = 0; k < kept; ++k) w.batchIndex[k] = k;
      }
      out[i].reset();
      continue;
    }
    if (logged) w.batchIndex[kept] = i;
    ++kept;
  }
  w.queries->ClosestBatch(w.batchQueries.data(), kept, w.batchFound.data());
  for (size_t k = 0; k < kept; ++k) {
    std::optional<RaycastHit>& hit = out[logged ? w.batchIndex[k] : k];
    if (w.batchFound[k]) w.FillHit(w.batchQueries[k], *w.batchFound[k], hit.emplace());
    else hit.reset();
  }
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 uint32_t layerMask) {
  std::vector<RaycastHit> hits;
  RayQuery query;
  if (!impl_->MakeQuery(query, origin, direction, maxDistance, layerMask, "RaycastAll")) return hits;
  impl_->scratch.clear();
  impl_->queries->All(query, impl_->scratch);
  // One hit per collider, its nearest: a ray through the shared edge of two
  // triangles, or through a concave mesh, meets one collider more than once.
  std::sort(impl_->scratch.begin(), impl_->scratch.end(), [](const BackendHit& a, const BackendHit& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.distance < b.distance;
  });
  // After the sort the first entry of each slot is its nearest. Slot and distance pairs (2, 5),
  // (2, 3), (1, 4) become (1, 4), (2, 3), (2, 5); the first two are kept.
  for (size_t i = 0; i < impl_->scratch.size(); ++i)
    if (i == 0 || impl_->scratch[i].slot != impl_->scratch[i - 1].slot)
      impl_->FillHit(query, impl_->scratch[i], hits.emplace_back());
  // Puts the nearest first again, as the hits are still in slot order. Ties go by slot, which
  // keeps the result independent of the backend's order.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider.index < b.collider.index;
  });
  return hits;
}

bool PhysicsWorld::AddRigidBody(ColliderId id, const RigidBodyDesc& desc) {
  Impl& w = *impl_;
  if (!w.Find(id, "AddRigidBody")) return false;
  // CreateCollider tells only an existing simulation, so a new one must first get the stored
  // gravity and every live collider, the one named by `id` included, before AddBody can refer to
  // it.
  if (!w.simulation) {
    w.simulation = std::make_unique<physics_internal::RigidBodySimulation>();
    w.simulation->SetGravity(w.gravity);
    for (uint32_t slot = 0; slot < w.colliders.size(); ++slot) {
      const Collider& c = w.colliders[slot];
      if (c.alive) w.simulation->AddCollider(slot, w.SimulationShapeOf(c), c.transform, c.enabled);
    }
  }
  if (w.simulation->HasBody(id.index)) {
    Log::Error("PhysicsWorld.AddRigidBody: collider " + IdText(id) + " already has a rigid body.");
    return false;
  }
  w.simulation->AddBody(id.index, desc);
  return true;
}

void PhysicsWorld::RemoveRigidBody(ColliderId id) {
  if (!impl_->Find(id, "RemoveRigidBody") || !impl_->simulation) return;
  impl_->simulation->RemoveBody(id.index);
}

bool PhysicsWorld::HasRigidBody(ColliderId id) const {
  return IsValid(id) && impl_->simulation && impl_->simulation->HasBody(id.index);
}

namespace {
// The body of `id`, checked; logs for a stale id or a collider without a body.
bool CheckBody(PhysicsWorld& world, ColliderId id, const char* call, bool hasSimulationBody) {
  // HasRigidBody is false for a stale id too, so the id is tested first to log the right cause.
  // The caller passes the body test in because Impl is private to PhysicsWorld.
  if (!world.IsValid(id)) {
    Log::Error(std::string("PhysicsWorld.") + call + ": collider " + IdText(id) + " is stale or was never made.");
    return false;
  }
  if (!hasSimulationBody) {
    Log::Error(std::string("PhysicsWorld.") + call + ": collider " + IdText(id) + " has no rigid body.");
    return false;
  }
  return true;
}
}  // namespace

// A true CheckBody implies that the simulation exists, so this and the setters below use it
// without a null check.
void PhysicsWorld::SetKinematic(ColliderId id, bool isKinematic) {
  if (CheckBody(*this, id, "SetKinematic", HasRigidBody(id))) impl_->simulation->SetKinematic(id.index, isKinematic);
}

void PhysicsWorld::SetUseGravity(ColliderId id, bool useGravity) {
  if (CheckBody(*this, id, "SetUseGravity", HasRigidBody(id))) impl_->simulation->SetUseGravity(id.index, useGravity);
}

void PhysicsWorld::SetFreezeRotation(ColliderId id, bool freezeRotation) {
  if (CheckBody(*this, id, "SetFreezeRotation", HasRigidBody(id)))
    impl_->simulation->SetFreezeRotation(id.index, freezeRotation);
}

void PhysicsWorld::SetLinearVelocity(ColliderId id, glm::vec3 velocity) {
  if (CheckBody(*this, id, "SetLinearVelocity", HasRigidBody(id)))
    impl_->simulation->SetLinearVelocity(id.index, velocity);
}

// Unlike the setters, answers a stale id or a missing body without a log line.
glm::vec3 PhysicsWorld::GetLinearVelocity(ColliderId id) const {
  return HasRigidBody(id) ? impl_->simulation->LinearVelocity(id.index) : glm::vec3(0.0f);
}

// Reads the collider's own matrix, which Step keeps current, so it works without a rigid body as
// well.
std::optional<Pose> PhysicsWorld::GetPose(ColliderId id) const {
  const Collider* c = impl_->Find(id, "GetPose");
  if (!c) return std::nullopt;
  const auto parts = physics_internal::TransformParts::FromMatrix(c->transform);
  return Pose{parts.position, parts.rotation};
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
  // Stored as well, so that a simulation made later starts with it.
  impl_->gravity = gravity;
  if (impl_->simulation) impl_->simulation->SetGravity(gravity);
}

glm::vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetFixedTimeStep(float seconds) {
  // The negated comparison also catches NaN. A zero step would make Step run to its cap on each
  // call.
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
    Log::Error("PhysicsWorld.SetFixedTimeStep: the step must be a positive number of seconds; keeping " +
               std::to_string(impl_->fixedTimeStep) + ".");
    return;
  }
  impl_->fixedTimeStep = seconds;
}

float PhysicsWorld::FixedTimeStep() const { return impl_->fixedTimeStep; }

int PhysicsWorld::Step(float deltaTime) {
  Impl& w = *impl_;
  // Zero, negative, NaN and infinite times leave the accumulator untouched.
  if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) return 0;
  w.accumulator += deltaTime;
  int steps = 0;
  // The small allowance keeps 0.02 + 0.02 + ... from losing a step to rounding.
  while (w.accumulator >= w.fixedTimeStep * (1.0f - 1e-4f) && steps < kMaxStepsPerCall) {
    // The allowance can start a step slightly early, so the difference is held at 0. With a step
    // of 0.02, a call with 0.05 runs two steps and carries about 0.01.
    w.accumulator = std::max(0.0f, w.accumulator - w.fixedTimeStep);
    ++steps;
    // Time is used up even without a simulation, so the first body does not start with a backlog.
    if (w.simulation)
      w.simulation->StepOnce(w.fixedTimeStep, [&w](uint32_t slot, const glm::mat4& m) { w.ApplyTransform(slot, m); });
  }
  // After a call with 1 s at 0.02, eight steps leave 0.84; this cuts it to 0.02, enough for one
  // step in the next call.
  if (steps == kMaxStepsPerCall) w.accumulator = std::min(w.accumulator, w.fixedTimeStep);
  return steps;
}

}  // namespace engine
