#pragma once
// Internal to the physics module: ray queries through Bullet, for platforms
// without Embree.
//
// Each distinct triangle mesh becomes one btBvhTriangleMeshShape; every
// collider wraps it in a btScaledBvhTriangleMeshShape (the scale part of its
// matrix) placed by a btCollisionObject (the rotation and translation part).
// Bullet measures hits as a fraction of a finite segment in single precision
// and widens triangles slightly at their edges, so the segment is clipped to
// the colliders' bounds and every triangle Bullet reports is tested again in
// double precision with the collider's full matrix, which gives the distance;
// the answers agree with the Embree backend to float precision.
// Matrices with shear cannot be given to Bullet: such a collider is found
// through its nearest rotation-and-scale but measured exactly.
#include <memory>
#include <unordered_map>

#include <glm/mat4x4.hpp>

#include "engine/physics/internal/RayQueryBackend.h"

class btCollisionWorld;
class btCollisionObject;
class btBvhTriangleMeshShape;
class btScaledBvhTriangleMeshShape;
class btTriangleIndexVertexArray;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;

#include "engine/physics/internal/BulletMeshShape.h"

namespace engine::physics_internal {

class BulletRayQueries final : public RayQueryBackend {
 public:
  BulletRayQueries();
  ~BulletRayQueries() override;
  BulletRayQueries(const BulletRayQueries&) = delete;
  BulletRayQueries& operator=(const BulletRayQueries&) = delete;

  void Add(uint32_t slot, std::shared_ptr<const TriangleMesh> mesh, const glm::mat4& meshToWorld, int layer,
           bool hittable) override;
  void Remove(uint32_t slot) override;
  void SetTransform(uint32_t slot, const glm::mat4& meshToWorld) override;
  void SetLayer(uint32_t slot, int layer) override;
  void SetHittable(uint32_t slot, bool hittable) override;
  void SetHitBackFaces(bool hitBackFaces) override { hitBackFaces_ = hitBackFaces; }

  bool Closest(const RayQuery& query, BackendHit& hit) override;
  void All(const RayQuery& query, std::vector<BackendHit>& out) override;

  // Internal to the query callback.
  struct Object;
  const Object* ObjectAt(uint32_t slot) const { return slot < objects_.size() ? objects_[slot].get() : nullptr; }
  bool ExactHit(uint32_t slot, int triangle, const RayQuery& query, BackendHit& hit) const;

 private:
  using MeshShape = BulletMeshShape;
  MeshShape& AcquireMeshShape(const std::shared_ptr<const TriangleMesh>& mesh);
  void ReleaseMeshShape(const TriangleMesh* mesh);
  bool PrepareSegment(const RayQuery& query, float& length);

  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btCollisionWorld> world_;
  std::unordered_map<const TriangleMesh*, std::unique_ptr<MeshShape>> meshShapes_;
  std::vector<std::unique_ptr<Object>> objects_;  // by slot
  bool hitBackFaces_ = false;
  bool boundsDirty_ = true;
  glm::vec3 boundsMin_{0.0f}, boundsMax_{0.0f};
};

}  // namespace engine::physics_internal
