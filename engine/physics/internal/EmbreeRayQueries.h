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
// Which colliders a ray may hit is told to Embree by masks, so that most rays
// run with no callback at all: each collider's geometry carries one bit, its
// own where the 32 bits go round (every collider of a small room), otherwise
// a bit shared by its layer. A query's ray mask holds the bits of the layers
// it asks for, less the own bits of colliders switched off, so switching a
// collider off and on (the game does it around every blending check) costs
// no commit. A collider that is off when the static scene is built and was
// never on is left out of it altogether, so rays do not pass by its
// triangles; switched on, it comes back as a mover.
//
// What masks cannot say goes to an intersection filter on the query's
// context, used only while it is needed: a collider switched off that shares
// its bit, baked copies left behind, movers. Rays hit fronts only; a ray whose
// nearest triangle turns out to be a back face is traced again with the
// filter, which skips back faces (a rare case: a camera inside an object, an
// open mesh seen from behind). Colliders that keep asking for the filter get
// own bits at the next rebuild, which waits at least as many rays as the
// rebuild costs.
#include <embree3/rtcore.h>

#include <unordered_map>

#include <glm/mat3x3.hpp>

#include "engine/physics/internal/RayQueryBackend.h"

namespace engine::physics_internal {

struct QueryContext;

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

  bool Closest(const RayQuery& query, BackendHit& hit) override;
  // In packets of 16 rays traced together (cheaper per ray when they run
  // close together, as rays from one camera through one object do).
  void ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) override;
  void All(const RayQuery& query, std::vector<BackendHit>& out) override;

 private:
  // Baked: in the static scene, or waiting for its next build. Dormant: off
  // since it was made, in no scene until it is switched on.
  enum class Kind : uint8_t { None, Baked, Mover, Dormant };
  struct MeshScene {
    std::shared_ptr<const TriangleMesh> mesh;
    RTCScene scene = nullptr;
    int users = 0;
  };
  struct Slot {
    Kind kind = Kind::None;
    std::shared_ptr<const TriangleMesh> mesh;
    glm::mat4 meshToWorld{1.0f};
    int layer = 0;
    uint32_t bit = 0;                            // its bit in the Embree masks (0 until given one)
    bool ownBit = false;                         // the bit is this collider's alone
    uint32_t toggles = 0;                        // times switched on or off
    bool offCounted = false;                     // counted in offShared_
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
  void LeaveStaticScene(uint32_t slot);
  void MakeMover(uint32_t slot);
  void DropMover(uint32_t slot);
  bool AnyMoverSettled() const;
  void RebuildStaticScene();
  // The scene a query starts in, after the commits it needs.
  RTCScene SceneToTrace() {
    if (moverCount_ == 0 && !staticDirty_ && offShared_ == 0) return static_;
    return SceneToTraceSlow();
  }
  RTCScene SceneToTraceSlow();
  // Gives every collider in a scene its bit and sets the masks (rebuilds only).
  void AssignBits();
  // The bit for a collider becoming a mover: its own, or its layer's (taken
  // from the free bits if the layer has none; without one free, the static
  // scene is rebuilt before the next query, which hands the bits out anew).
  uint32_t MoverBit(Slot& s);
  // Whether `s` is a switched-off collider in the static tree that shares its bit.
  static bool OffShared(const Slot& s, bool hittable) {
    return s.kind == Kind::Baked && s.bakedId != RTC_INVALID_GEOMETRY_ID && !s.ownBit && !hittable;
  }
  void SetOffShared(uint32_t slot, bool counted);
  // The ray mask for a query's layer mask.
  uint32_t RayBits(uint32_t layerMask) {
    if (layerMask != cachedLayerMask_ || !cacheValid_) {
      uint32_t bits = 0;
      for (uint32_t rest = layerMask; rest; rest &= rest - 1) bits |= layerBits_[__builtin_ctz(rest)];
      cachedLayerMask_ = layerMask;
      cachedBits_ = bits;
      cacheValid_ = true;
    }
    return cachedBits_ & ~offBits_;
  }
  // Whether the next query needs the filter (after SceneToTrace).
  bool FilterNeeded() const { return moverCount_ > 0 || !leftBehind_.empty() || offShared_ > 0; }
  static constexpr size_t kLanes = 16;
  static void PreparePacket(RTCRayHit16& packet);
  void FillPacket(RTCRayHit16& packet, const RayQuery* queries, size_t lanes);
  static void RestorePacket(RTCRayHit16& packet, const RayQuery* queries, size_t lanes);
  bool TakePacket(const RTCRayHit16& packet, const RayQuery* queries, size_t lanes, std::optional<BackendHit>* out,
                  bool facing) const;
  void InitContext(QueryContext& context, bool filtered, std::vector<BackendHit>* all) const;
  bool ClosestFiltered(RTCScene scene, const RayQuery& query, uint32_t rayBits, BackendHit& hit);
  // FillHit for a hit in the static scene, by its geometry.
  void FillBakedHit(uint32_t geometry, uint32_t prim, float distance, glm::vec3 direction, BackendHit& hit) const {
    hit.slot = bakedOwner_[geometry];
    hit.triangle = static_cast<int>(prim);
    hit.distance = distance;
    const glm::vec3 normal = bakedNormals_[geometry][prim];
    hit.normal = glm::dot(normal, direction) > 0.0f ? -normal : normal;
  }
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
  uint64_t lastRebuild_ = 0, nextSettledCheck_ = 0, nextBitsCheck_ = 0;
  uint32_t layerBits_[32] = {};  // by layer: every bit its colliders carry
  uint32_t sharedBit_[32] = {};  // by layer: the bit its colliders without one of their own share
  uint32_t usedBits_ = 0;        // bits handed out since the last rebuild
  uint32_t offBits_ = 0;         // own bits of colliders switched off
  size_t offShared_ = 0;         // colliders for which OffShared holds
  size_t spareOwnBits_ = 0;      // own bits a rebuild could give to colliders that switch
  size_t ownBits_ = 0;           // own bits handed out at the last rebuild
  size_t switchedSlots_ = 0;     // colliders switched at least once
  // How often lately a packet traced without the filter had to be traced
  // again (of 1024), and the packets since the last such try.
  uint32_t againShare_ = 0, packetsSinceTry_ = 0;
  uint32_t cachedLayerMask_ = 0, cachedBits_ = 0;
  bool cacheValid_ = false;
  std::unordered_map<const TriangleMesh*, MeshScene> meshScenes_;
  std::vector<Slot> slots_;
  std::vector<uint8_t> hittable_;               // by slot, read by the filter
  std::vector<uint32_t> bakedOwner_;            // static geometry id -> slot (or none), read by the filter
  std::vector<const glm::vec3*> bakedNormals_;  // static geometry id -> its slot's normals (a hit reads no Slot)
  std::vector<uint32_t> leftBehind_;            // static geometry ids owned by no one, detached by the rebuild
};

}  // namespace engine::physics_internal
