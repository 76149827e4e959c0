#pragma once
// Internal to the physics module: ray queries through Embree 3.
//
// Colliders that stay where they are (most of a room) are baked into one
// static scene, each as its own triangle geometry with its vertices in world
// space: a ray walks one tree, with no instance to enter. A collider that
// moves or changes layer after it was baked becomes an instance of its mesh in
// a small top-level scene, so moving it rewrites one matrix and re-commits
// that scene only; its baked copy stays in the static tree, rejected, until
// the static scene is next rebuilt (after colliders are added, or when the
// rejected copies grow too many), which also bakes movers that have settled.
// While there are movers, rays start in the top-level scene, which holds the
// static scene as one more instance.
//
// Layers use Embree's ray and geometry masks; disabled colliders, back faces
// and baked copies left behind are rejected by an intersection filter, so
// switching a collider off and on (the game does it around every blending
// check) costs no commit.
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
  enum class Kind : uint8_t { None, Baked, Mover };
  struct MeshScene {
    std::shared_ptr<const TriangleMesh> mesh;
    RTCScene scene = nullptr;
    int users = 0;
  };
  struct Slot {
    Kind kind = Kind::None;
    std::shared_ptr<const TriangleMesh> mesh;
    glm::mat4 meshToWorld{1.0f};
    uint32_t mask = 0;
    uint32_t bakedId = RTC_INVALID_GEOMETRY_ID;  // its geometry in the static scene, once built
    // Baked: each triangle's world unit normal (either side), made with the
    // geometry, so that a hit costs no square root and division.
    std::vector<glm::vec3> normals;
    RTCGeometry instance = nullptr;  // movers
    glm::mat3 normalMatrix{1.0f};    // movers: object-space normals to world space
    uint64_t lastChange = 0;         // movers: the query count at their last change
  };

  RTCScene AcquireMeshScene(const std::shared_ptr<const TriangleMesh>& mesh);
  void ReleaseMeshScene(const TriangleMesh* mesh);
  void LeaveStaticScene(Slot& s);
  void MakeMover(uint32_t slot);
  void DropMover(uint32_t slot);
  bool AnyMoverSettled() const;
  void RebuildStaticScene();
  // The scene a query starts in, after the commits it needs.
  RTCScene SceneToTrace() {
    if (moverCount_ == 0 && !staticDirty_) return static_;
    return SceneToTraceSlow();
  }
  RTCScene SceneToTraceSlow();
  void FillHit(uint32_t slot, uint32_t prim, float distance, glm::vec3 sceneNormal, glm::vec3 direction,
               BackendHit& hit) const;

  RTCDevice device_ = nullptr;
  RTCScene static_ = nullptr;  // baked colliders, world space
  RTCScene top_ = nullptr;     // the static scene (id 0) and the movers (slot + 1)
  RTCGeometry staticInstance_ = nullptr;
  bool staticDirty_ = true;
  bool topDirty_ = true;
  bool hitBackFaces_ = false;
  size_t moverCount_ = 0;
  size_t liveBakedTriangles_ = 0, deadBakedTriangles_ = 0;
  uint64_t queries_ = 0;  // rays cast so far
  uint64_t lastRebuild_ = 0, nextSettledCheck_ = 0;
  std::unordered_map<const TriangleMesh*, MeshScene> meshScenes_;
  std::vector<Slot> slots_;
  std::vector<uint8_t> hittable_;     // by slot, read by the filter
  std::vector<uint32_t> bakedOwner_;  // static geometry id -> slot (or none), read by the filter
  std::vector<uint32_t> leftBehind_;  // static geometry ids owned by no one, detached by the rebuild
};

}  // namespace engine::physics_internal
