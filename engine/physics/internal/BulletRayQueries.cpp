/*
 * Answers nearest-hit and all-hits ray queries by letting a Bullet collision world propose
 * triangles and settling each one with ExactHit. Colliders live in objects_ by slot, and the slot
 * number travels through Bullet as the user index, which is how QueryCallback gets back from a
 * Bullet object to its entry. Add, Remove and SetTransform mark the cached bounds dirty, and the
 * next query recomputes them in PrepareSegment before it traces. Slots whose mesh is the same
 * object share one counted BulletMeshShape, so a collider's own shape has to go before its share
 * is released.
 */
#include "engine/physics/internal/BulletRayQueries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/internal/TransformParts.h"

namespace engine::physics_internal {

// One collider. `object` points at `shape` without owning it, and `shape` points into the shared
// mesh shape; members are destroyed last to first, so the collision object goes before its shape.
struct BulletRayQueries::Object {
  std::shared_ptr<const TriangleMesh> mesh;
  glm::dmat4 meshToWorld{1.0};
  std::unique_ptr<btScaledBvhTriangleMeshShape> shape;
  std::unique_ptr<btCollisionObject> object;
  int layer = 0;
  bool hittable = true;
};

namespace {

// Bullet's rigid transform and scale of a matrix (shear dropped).
void Decompose(const glm::mat4& m, btTransform& rigid, btVector3& scale) {
  const TransformParts parts = TransformParts::FromMatrix(m);
  // btQuaternion takes w last.
  rigid.setRotation(btQuaternion(parts.rotation.x, parts.rotation.y, parts.rotation.z, parts.rotation.w));
  rigid.setOrigin(btVector3(parts.position.x, parts.position.y, parts.position.z));
  scale = btVector3(parts.scale.x, parts.scale.y, parts.scale.z);
}

// Receives Bullet's candidates for one rayTest. With `all` null it keeps the nearest exact hit in
// `best`; otherwise it appends each exact hit to `all`. It holds references to the backend and the
// query, so it must not outlive the call that made it.
class QueryCallback final : public btCollisionWorld::RayResultCallback {
 public:
  QueryCallback(const BulletRayQueries& owner, const RayQuery& query, bool hitBackFaces, std::vector<BackendHit>* all)
      : owner_(owner), query_(query), all_(all) {
    if (!hitBackFaces) m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
  }

  // Replaces Bullet's own group and mask test, so layer and hittable changes take effect at the
  // next query without touching the world.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const BulletRayQueries::Object* entry = owner_.ObjectAt(static_cast<uint32_t>(object->getUserIndex()));
    return entry && entry->hittable && (LayerBit(entry->layer) & query_.layerMask) != 0;
  }

  // Bullet widens triangles a little at their edges; each candidate is
  // checked again exactly, and a near miss lets the search go on behind it.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override {
    const uint32_t slot = static_cast<uint32_t>(result.m_collisionObject->getUserIndex());
    // Without shape info the index is -1, which ExactHit rejects.
    const int triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    BackendHit hit;
    if (!owner_.ExactHit(slot, triangle, query_, hit)) return m_closestHitFraction;
    if (all_) {
      all_->push_back(hit);
      // The fraction is left as it was, so the search is not shortened and triangles farther along
      // are still reported.
      return m_closestHitFraction;
    }
    // Candidates are compared by exact distance, not by Bullet's fraction; at equal distances the
    // first one stays.
    if (m_collisionObject && hit.distance >= best.distance) return m_closestHitFraction;
    best = hit;
    m_collisionObject = result.m_collisionObject;
    m_closestHitFraction = result.m_hitFraction;
    return result.m_hitFraction;
  }

  BackendHit best;

 private:
  const BulletRayQueries& owner_;
  const RayQuery& query_;
  std::vector<BackendHit>* all_;
};

btVector3 ToBullet(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }

}  // namespace

std::unique_ptr<RayQueryBackend> MakeBulletRayQueries() { return std::make_unique<BulletRayQueries>(); }

BulletRayQueries::BulletRayQueries()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), configuration_.get())) {}

BulletRayQueries::~BulletRayQueries() {
  // The world's destructor still visits the objects it holds, and objects_, declared after world_,
  // is destroyed before it, so they are taken out here first.
  for (auto& object : objects_)
    if (object) world_->removeCollisionObject(object->object.get());
}

BulletRayQueries::MeshShape& BulletRayQueries::AcquireMeshShape(const std::shared_ptr<const TriangleMesh>& mesh) {
  // Keyed by address: the record holds the mesh, so the address cannot pass to another mesh while
  // the entry exists. A new key starts out null and is built below.
  auto& entry = meshShapes_[mesh.get()];
  if (!entry) {
    entry = BulletMeshShape::Make(mesh);
  }
  ++entry->users;
  return *entry;
}

void BulletRayQueries::ReleaseMeshShape(const TriangleMesh* mesh) {
  auto it = meshShapes_.find(mesh);
  // Two colliders on one mesh give users = 2: the first release leaves 1 and keeps the shape, the
  // second reaches 0 and erases it.
  if (it != meshShapes_.end() && --it->second->users == 0) meshShapes_.erase(it);
}

// The slot must be empty: call Remove before using it again.
void BulletRayQueries::Add(uint32_t slot, std::shared_ptr<const TriangleMesh> mesh, const glm::mat4& meshToWorld,
                           int layer, bool hittable) {
  if (slot >= objects_.size()) objects_.resize(slot + 1);
  auto object = std::make_unique<Object>();
  // Has to come before `mesh` is moved from on the next line.
  MeshShape& meshShape = AcquireMeshShape(mesh);
  object->mesh = std::move(mesh);
  object->layer = layer;
  object->hittable = hittable;
  btTransform rigid;
  btVector3 scale;
  Decompose(meshToWorld, rigid, scale);
  object->meshToWorld = glm::dmat4(meshToWorld);
  object->shape = std::make_unique<btScaledBvhTriangleMeshShape>(meshShape.shape.get(), scale);
  object->object = std::make_unique<btCollisionObject>();
  object->object->setCollisionShape(object->shape.get());
  object->object->setWorldTransform(rigid);
  object->object->setUserIndex(static_cast<int>(slot));
  world_->addCollisionObject(object->object.get());
  objects_[slot] = std::move(object);
  boundsDirty_ = true;
}

void BulletRayQueries::Remove(uint32_t slot) {
  if (slot >= objects_.size() || !objects_[slot]) return;
  world_->removeCollisionObject(objects_[slot]->object.get());
  // Only a key from here on. The collider's scaled shape is destroyed before the release, which
  // may free the mesh shape it points into.
  const TriangleMesh* mesh = objects_[slot]->mesh.get();
  objects_[slot].reset();
  ReleaseMeshShape(mesh);
  boundsDirty_ = true;
}

// The slot must hold a collider; unlike Remove, this does not check.
void BulletRayQueries::SetTransform(uint32_t slot, const glm::mat4& meshToWorld) {
  Object& object = *objects_[slot];
  btTransform rigid;
  btVector3 scale;
  Decompose(meshToWorld, rigid, scale);
  object.meshToWorld = glm::dmat4(meshToWorld);
  // The scale belongs to this collider's wrapper, so others sharing the mesh keep theirs.
  object.shape->setLocalScaling(scale);
  object.object->setWorldTransform(rigid);
  // Refreshes the box in the broadphase; without it rays would still be matched against the old
  // place.
  world_->updateSingleAabb(object.object.get());
  boundsDirty_ = true;
}

void BulletRayQueries::SetLayer(uint32_t slot, int layer) { objects_[slot]->layer = layer; }

void BulletRayQueries::SetHittable(uint32_t slot, bool hittable) { objects_[slot]->hittable = hittable; }

// Sets `length` to how far along the ray Bullet has to look, or returns false when the ray cannot
// meet the bounds. A shorter segment keeps Bullet's single-precision fractions finer.
bool BulletRayQueries::PrepareSegment(const RayQuery& query, float& length) {
  if (boundsDirty_) {
    boundsMin_ = glm::vec3(std::numeric_limits<float>::max());
    boundsMax_ = glm::vec3(-std::numeric_limits<float>::max());
    // Takes in colliders that are switched off and those on other layers, which is why SetLayer
    // and SetHittable need not mark the bounds dirty.
    for (const auto& object : objects_) {
      if (!object) continue;
      btVector3 lo, hi;
      object->shape->getAabb(object->object->getWorldTransform(), lo, hi);
      boundsMin_ = glm::min(boundsMin_, glm::vec3(lo.x(), lo.y(), lo.z()));
      boundsMax_ = glm::max(boundsMax_, glm::vec3(hi.x(), hi.y(), hi.z()));
    }
    boundsDirty_ = false;
  }
  // With no colliders the bounds keep their inverted start values and the query ends here.
  if (boundsMin_.x > boundsMax_.x) return false;
  // Where the ray leaves the (slightly grown) bounds of every collider.
  float tEnter = 0.0f, tExit = query.maxDistance;
  // Clips against one pair of planes per axis. For bounds 0 to 5 in x, a ray from x = -10 along +x
  // has lo = -1 and hi = 6, so t0 = 9 and t1 = 16; with maxDistance 100 the length becomes 16.
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = boundsMin_[axis] - 1.0f, hi = boundsMax_[axis] + 1.0f;
    const float o = query.origin[axis], d = query.direction[axis];
    // Nearly parallel to these planes: dividing would blow up, so the origin alone decides, and
    // inside them the axis sets no limit.
    if (std::abs(d) < 1e-12f) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float t0 = (lo - o) / d, t1 = (hi - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    tEnter = std::max(tEnter, t0);
    tExit = std::min(tExit, t1);
  }
  // Also catches bounds wholly behind the origin, where tExit is negative while tEnter never drops
  // below 0. tEnter serves only this test; the segment still starts at the origin.
  if (tExit < tEnter) return false;
  length = tExit;
  return true;
}

// Double-precision ray-triangle test with the collider's full matrix.
bool BulletRayQueries::ExactHit(uint32_t slot, int triangle, const RayQuery& query, BackendHit& hit) const {
  const Object& object = *objects_[slot];
  const TriangleMesh& mesh = *object.mesh;
  if (triangle < 0 || static_cast<size_t>(triangle) >= mesh.TriangleCount()) return false;
  glm::dvec3 w[3];
  for (int k = 0; k < 3; ++k)
    w[k] = glm::dvec3(object.meshToWorld * glm::dvec4(glm::dvec3(mesh.positions[mesh.indices[3 * triangle + k]]), 1.0));
  const glm::dvec3 origin(query.origin), direction(query.direction);
  const glm::dvec3 e1 = w[1] - w[0], e2 = w[2] - w[0];
  const glm::dvec3 p = glm::cross(direction, e2);
  const double det = glm::dot(e1, p);
  // The ray lies in the triangle's plane, or the triangle has no area; the divisions below need a
  // nonzero det.
  if (std::abs(det) < 1e-30) return false;
  const glm::dvec3 s = origin - w[0];
  const double u = glm::dot(s, p) / det;
  const glm::dvec3 q = glm::cross(s, e1);
  const double v = glm::dot(direction, q) / det;
  const double t = glm::dot(e2, q) / det;
  // A small slack, so that a ray through an edge shared by two triangles does not slip between
  // them to rounding: u = -5e-10 still counts, u = -2e-9 does not.
  constexpr double kEdge = -1e-9;
  if (u < kEdge || v < kEdge || u + v > 1.0 - kEdge || t < 0.0 || t > double(query.maxDistance)) return false;
  const glm::dvec3 normal = glm::normalize(glm::cross(e1, e2));
  hit.slot = slot;
  hit.triangle = triangle;
  hit.distance = static_cast<float>(t);
  // Turned to face against the ray, so a back-face hit reports the flipped normal.
  hit.normal = glm::vec3(glm::dot(direction, normal) > 0.0 ? -normal : normal);
  return true;
}

// `hit` is left untouched when nothing is found.
bool BulletRayQueries::Closest(const RayQuery& query, BackendHit& hit) {
  float length = 0.0f;
  if (!PrepareSegment(query, length)) return false;
  QueryCallback callback(*this, query, hitBackFaces_, nullptr);
  world_->rayTest(ToBullet(query.origin), ToBullet(query.origin + query.direction * length), callback);
  if (!callback.hasHit()) return false;
  hit = callback.best;
  return true;
}

// Appends to `out` without clearing it, in the order Bullet reports triangles, not by distance.
void BulletRayQueries::All(const RayQuery& query, std::vector<BackendHit>& out) {
  float length = 0.0f;
  if (!PrepareSegment(query, length)) return;
  QueryCallback callback(*this, query, hitBackFaces_, &out);
  world_->rayTest(ToBullet(query.origin), ToBullet(query.origin + query.direction * length), callback);
}

}  // namespace engine::physics_internal
