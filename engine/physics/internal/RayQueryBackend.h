#pragma once
// Internal to the physics module: the ray query side of PhysicsWorld, served
// by Embree (EmbreeRayQueries) or Bullet (BulletRayQueries).
//
// The world owns the collider table and tells the backend about every change;
// colliders are named by their slot index. Transforms given here already
// include the shape's own placement (box size and centre, sphere radius), so
// the backend only sees "this triangle mesh, placed by this matrix".
// Main thread only, like the world.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/internal/TriangleMesh.h"

namespace engine::physics_internal {

struct BackendHit {
  uint32_t slot = 0;
  float distance = 0.0f;
  glm::vec3 normal{0.0f};  // world unit normal facing the ray
  int triangle = -1;
};

// The mask comes before the distance, unlike in Embree's ray: a query is
// written field by field just before the backend reads it, and in the same
// order the compiler copied both with one wide read, which cannot take the
// two narrow writes still in flight and waits for them (a few percent of a
// single cast).
struct RayQuery {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  uint32_t layerMask = 0;
  float maxDistance = 0.0f;  // finite or +infinity
};

class RayQueryBackend {
 public:
  virtual ~RayQueryBackend() = default;

  // `hittable` is false for a disabled collider or one whose matrix is singular.
  virtual void Add(uint32_t slot, std::shared_ptr<const TriangleMesh> mesh, const glm::mat4& meshToWorld, int layer,
                   bool hittable) = 0;
  virtual void Remove(uint32_t slot) = 0;
  virtual void SetTransform(uint32_t slot, const glm::mat4& meshToWorld) = 0;
  virtual void SetLayer(uint32_t slot, int layer) = 0;
  virtual void SetHittable(uint32_t slot, bool hittable) = 0;
  // Whether a ray may hit the back of a triangle (false by default).
  virtual void SetHitBackFaces(bool hitBackFaces) = 0;

  // The nearest hit, written into `hit` (where the caller keeps it: a hit
  // returned in an optional was built aside and copied, a few percent of a
  // single cast); false for none.
  virtual bool Closest(const RayQuery& query, BackendHit& hit) = 0;
  // Closest for each of `count` queries, the answers in `out` (as many);
  // the same answers as one Closest each. Backends that trace rays together
  // override it.
  virtual void ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) {
    for (size_t i = 0; i < count; ++i)
      if (!Closest(queries[i], out[i].emplace())) out[i].reset();
  }
  // Every hit along the ray, in no particular order.
  virtual void All(const RayQuery& query, std::vector<BackendHit>& out) = 0;
};

std::unique_ptr<RayQueryBackend> MakeEmbreeRayQueries();
std::unique_ptr<RayQueryBackend> MakeBulletRayQueries();

}  // namespace engine::physics_internal
