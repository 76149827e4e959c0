#pragma once
// Internal to the physics module: ray queries through Embree 3.
//
// Each distinct triangle mesh is built once into its own scene; every collider
// is an instance of it in one top-level scene, so moving a collider rewrites
// one instance matrix and re-commits the top scene before the next query.
// Layers use Embree's ray and geometry masks; disabled colliders and back
// faces are rejected by an intersection filter, so switching a collider off
// and on (the game does it around every blending check) costs no commit.
#include <embree3/rtcore.h>

#include <unordered_map>

#include <glm/mat3x3.hpp>

#include "engine/physics/internal/RayQueryBackend.h"

namespace engine::physics_internal {

class EmbreeRayQueries final : public RayQueryBackend {
 public:
  EmbreeRayQueries();
  ~EmbreeRayQueries() override;
  EmbreeRayQueries(const EmbreeRayQueries&) = delete;
  EmbreeRayQueries& operator=(const EmbreeRayQueries&) = delete;

  void Add(uint32_t slot, std::shared_ptr<const TriangleMesh> mesh, const glm::mat4& meshToWorld, int layer,
           bool hittable) override;
  void Remove(uint32_t slot) override;
  void SetTransform(uint32_t slot, const glm::mat4& meshToWorld) override;
  void SetLayer(uint32_t slot, int layer) override;
  void SetHittable(uint32_t slot, bool hittable) override;
  void SetHitBackFaces(bool hitBackFaces) override { hitBackFaces_ = hitBackFaces; }

  std::optional<BackendHit> Closest(const RayQuery& query) override;
  // In packets of 16 rays traced together (cheaper per ray when they run
  // close together, as rays from one camera through one object do).
  void ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) override;
  void All(const RayQuery& query, std::vector<BackendHit>& out) override;

 private:
  struct MeshScene {
    std::shared_ptr<const TriangleMesh> mesh;
    RTCScene scene = nullptr;
    int users = 0;
  };
  struct Instance {
    RTCGeometry geometry = nullptr;
    const TriangleMesh* mesh = nullptr;
    glm::mat3 normalMatrix{1.0f};  // object-space normals to world space
  };

  RTCScene AcquireMeshScene(const std::shared_ptr<const TriangleMesh>& mesh);
  void ReleaseMeshScene(const TriangleMesh* mesh);
  void CommitIfNeeded();
  BackendHit MakeHit(uint32_t slot, uint32_t prim, float distance, glm::vec3 objectNormal,
                     glm::vec3 direction) const;

  RTCDevice device_ = nullptr;
  RTCScene top_ = nullptr;
  bool topDirty_ = true;
  bool hitBackFaces_ = false;
  std::unordered_map<const TriangleMesh*, MeshScene> meshScenes_;
  std::vector<Instance> instances_;  // by slot
  std::vector<uint8_t> hittable_;    // by slot, read by the filter
};

}  // namespace engine::physics_internal
