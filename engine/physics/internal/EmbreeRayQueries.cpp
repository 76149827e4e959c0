#include "engine/physics/internal/EmbreeRayQueries.h"

#include <algorithm>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsLayers.h"

namespace engine::physics_internal {

// Extends Embree's context with what the filter needs; Embree passes the
// context pointer through to the filter untouched.
struct QueryContext {
  RTCIntersectContext base;
  const uint8_t* hittable;
  const uint32_t* bakedOwner;
  bool hitBackFaces;
  std::vector<BackendHit>* all;  // set for RaycastAll: record and reject every hit
};

namespace {

// In the top-level scene the static scene is instance 0 and the mover in slot
// s is instance s + 1.
constexpr uint32_t kStaticInstanceId = 0;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// A mover unchanged for this many queries counts as settled: the next
// rebuild of the static scene bakes it.
constexpr uint64_t kSettledAfterQueries = 256;
// A batch's packets go straight to the filter while more than a quarter of
// those traced without it lately had to be traced again; one in 16 is still
// tried without.
constexpr uint32_t kAgainLimit = 256, kTryEvery = 16;
// Every scene lets a query bring its own filter (the filter is never set on
// a geometry, so a query without one runs as a plain Embree query).
const RTCSceneFlags kSceneFlags = RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION;

void ReportEmbreeError(void*, RTCError code, const char* text) {
  Log::Error(std::string("PhysicsWorld: Embree error ") + std::to_string(static_cast<int>(code)) + ": " +
             (text ? text : ""));
}

// One device for every world. One build thread: the scenes are small, and
// starting the thread pool for each top-level commit cost more than it saved.
RTCDevice SharedDevice() {
  static RTCDevice device = [] {
    RTCDevice d = rtcNewDevice("threads=1,verbose=0");
    if (d) rtcSetDeviceErrorFunction(d, ReportEmbreeError, nullptr);
    return d;
  }();
  return device;
}

// The collider a hit belongs to: a baked geometry's owner (none for a copy
// left behind by a collider that moved or went), or the mover's slot.
inline uint32_t SlotOf(const QueryContext& context, uint32_t instance, uint32_t geometry) {
  if (instance == RTC_INVALID_GEOMETRY_ID || instance == kStaticInstanceId) return context.bakedOwner[geometry];
  return instance - 1;
}

// Whether a hit counts: the collider is hittable and the ray meets the front
// of the triangle. Both vectors are in the space of the scene hit: a mover's
// object space, where the sign of their dot product survives any invertible
// transform (normals transform with the inverse transpose), mirrored ones
// included; or world space for baked colliders, whose mirrored triangles are
// stored with their winding turned so that their fronts stay outside.
inline bool Accept(const QueryContext& context, uint32_t slot, float facing) {
  return slot != kNoSlot && context.hittable[slot] && (facing < 0.0f || context.hitBackFaces);
}

// Packets of 16 (ClosestBatch): the lanes read straight from Embree's
// structure-of-arrays layout, which the compiler can keep in vectors.
void FilterPacket16(const RTCFilterFunctionNArguments* args, const QueryContext& context) {
  const auto* ray = reinterpret_cast<const RTCRay16*>(args->ray);
  const auto* hit = reinterpret_cast<const RTCHit16*>(args->hit);
  for (unsigned i = 0; i < 16; ++i) {
    if (!args->valid[i]) continue;
    const float facing = ray->dir_x[i] * hit->Ng_x[i] + ray->dir_y[i] * hit->Ng_y[i] + ray->dir_z[i] * hit->Ng_z[i];
    if (!Accept(context, SlotOf(context, hit->instID[0][i], hit->geomID[i]), facing)) args->valid[i] = 0;
  }
}

void Filter(const RTCFilterFunctionNArguments* args) {
  const auto& context = *reinterpret_cast<const QueryContext*>(args->context);
  if (args->N == 1 && !context.all) {  // single rays (Closest): the structures are the plain ones
    if (!args->valid[0]) return;
    const auto* ray = reinterpret_cast<const RTCRay*>(args->ray);
    const auto* hit = reinterpret_cast<const RTCHit*>(args->hit);
    const float facing = ray->dir_x * hit->Ng_x + ray->dir_y * hit->Ng_y + ray->dir_z * hit->Ng_z;
    if (!Accept(context, SlotOf(context, hit->instID[0], hit->geomID), facing)) args->valid[0] = 0;
    return;
  }
  if (args->N == 16 && !context.all) {
    FilterPacket16(args, context);
    return;
  }
  const unsigned n = args->N;
  for (unsigned i = 0; i < n; ++i) {
    if (!args->valid[i]) continue;
    const float nx = RTCHitN_Ng_x(args->hit, n, i), ny = RTCHitN_Ng_y(args->hit, n, i),
                nz = RTCHitN_Ng_z(args->hit, n, i);
    const float facing =
        RTCRayN_dir_x(args->ray, n, i) * nx + RTCRayN_dir_y(args->ray, n, i) * ny + RTCRayN_dir_z(args->ray, n, i) * nz;
    const uint32_t slot = SlotOf(context, RTCHitN_instID(args->hit, n, i, 0), RTCHitN_geomID(args->hit, n, i));
    if (!Accept(context, slot, facing)) {
      args->valid[i] = 0;
      continue;
    }
    if (context.all) {
      BackendHit h;
      h.slot = slot;
      h.triangle = static_cast<int>(RTCHitN_primID(args->hit, n, i));
      h.distance = RTCRayN_tfar(args->ray, n, i);
      h.normal = {nx, ny, nz};  // in the scene's space, fixed up by All
      context.all->push_back(h);
      args->valid[i] = 0;
    }
  }
}

}  // namespace

std::unique_ptr<RayQueryBackend> MakeEmbreeRayQueries() {
  if (!SharedDevice()) {
    Log::Error("PhysicsWorld: Embree device could not be created; ray queries go through Bullet.");
    return nullptr;
  }
  return std::make_unique<EmbreeRayQueries>();
}

EmbreeRayQueries::EmbreeRayQueries() : device_(SharedDevice()) {
  // The static scene is built once for many queries, so it gets the best tree.
  static_ = rtcNewScene(device_);
  rtcSetSceneFlags(static_, kSceneFlags);
  rtcSetSceneBuildQuality(static_, RTC_BUILD_QUALITY_HIGH);
  top_ = rtcNewScene(device_);
  rtcSetSceneFlags(top_, RTC_SCENE_FLAG_DYNAMIC | kSceneFlags);
  rtcSetSceneBuildQuality(top_, RTC_BUILD_QUALITY_LOW);
  staticInstance_ = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
  rtcSetGeometryInstancedScene(staticInstance_, static_);
  const glm::mat4 identity(1.0f);
  rtcSetGeometryTransform(staticInstance_, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &identity[0][0]);
  rtcSetGeometryMask(staticInstance_, kAllLayers);
  rtcCommitGeometry(staticInstance_);
  rtcAttachGeometryByID(top_, staticInstance_, kStaticInstanceId);
}

EmbreeRayQueries::~EmbreeRayQueries() {
  for (Slot& s : slots_)
    if (s.instance) rtcReleaseGeometry(s.instance);
  rtcReleaseGeometry(staticInstance_);
  rtcReleaseScene(top_);
  rtcReleaseScene(static_);
  for (auto& [key, meshScene] : meshScenes_) rtcReleaseScene(meshScene.scene);
}

RTCScene EmbreeRayQueries::AcquireMeshScene(const std::shared_ptr<const TriangleMesh>& mesh) {
  auto [it, inserted] = meshScenes_.try_emplace(mesh.get());
  MeshScene& entry = it->second;
  ++entry.users;
  if (!inserted) return entry.scene;
  entry.mesh = mesh;
  entry.scene = rtcNewScene(device_);
  rtcSetSceneFlags(entry.scene, kSceneFlags);
  rtcSetSceneBuildQuality(entry.scene, RTC_BUILD_QUALITY_HIGH);
  RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree's own buffers carry the padding its vector loads need past the end.
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                               3 * sizeof(float), mesh->positions.size()));
  std::memcpy(vertices, mesh->positions.data(), mesh->positions.size() * 3 * sizeof(float));
  auto* indices = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                 3 * sizeof(uint32_t), mesh->TriangleCount()));
  std::memcpy(indices, mesh->indices.data(), mesh->TriangleCount() * 3 * sizeof(uint32_t));
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(entry.scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(entry.scene);
  return entry.scene;
}

void EmbreeRayQueries::ReleaseMeshScene(const TriangleMesh* mesh) {
  auto it = meshScenes_.find(mesh);
  if (it == meshScenes_.end() || --it->second.users > 0) return;
  rtcReleaseScene(it->second.scene);
  meshScenes_.erase(it);
}

void EmbreeRayQueries::Add(uint32_t slot, std::shared_ptr<const TriangleMesh> mesh, const glm::mat4& meshToWorld,
                           int layer, bool hittable) {
  if (slot >= slots_.size()) {
    slots_.resize(slot + 1);
    hittable_.resize(slot + 1, 0);
  }
  SetOffShared(slot, false);
  Slot& s = slots_[slot];
  s = Slot{};
  s.kind = Kind::Baked;
  s.mesh = std::move(mesh);
  s.meshToWorld = meshToWorld;
  s.layer = layer;
  hittable_[slot] = hittable ? 1 : 0;
  // Into a static scene about to be rebuilt anyway (a room being made);
  // otherwise an instance, baked once it has settled, or nowhere while off.
  if (!staticDirty_) {
    if (hittable) MakeMover(slot);
    else s.kind = Kind::Dormant;
  }
}

void EmbreeRayQueries::SetOffShared(uint32_t slot, bool counted) {
  Slot& s = slots_[slot];
  if (s.offCounted == counted) return;
  s.offCounted = counted;
  if (counted) ++offShared_;
  else --offShared_;
}

uint32_t EmbreeRayQueries::MoverBit(Slot& s) {
  if (s.ownBit) return s.bit;
  uint32_t& shared = sharedBit_[s.layer];
  if (shared == 0) {
    const uint32_t free = ~usedBits_;
    if (free == 0) {
      staticDirty_ = true;
      return 0;
    }
    shared = free & (~free + 1);
    usedBits_ |= shared;
    layerBits_[s.layer] |= shared;
    cacheValid_ = false;
  }
  return shared;
}

// A baked collider's copy stays in the static tree until the next rebuild,
// owned by no one, so the filter rejects it.
void EmbreeRayQueries::LeaveStaticScene(uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;
  SetOffShared(slot, false);
  bakedOwner_[s.bakedId] = kNoSlot;
  bakedNormals_[s.bakedId] = nullptr;
  leftBehind_.push_back(s.bakedId);
  s.normals = {};
  s.bakedId = RTC_INVALID_GEOMETRY_ID;
  const size_t triangles = s.mesh->TriangleCount();
  liveBakedTriangles_ -= triangles;
  deadBakedTriangles_ += triangles;
  if (deadBakedTriangles_ > liveBakedTriangles_) staticDirty_ = true;
}

void EmbreeRayQueries::MakeMover(uint32_t slot) {
  Slot& s = slots_[slot];
  s.kind = Kind::Mover;
  s.bit = MoverBit(s);
  s.instance = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
  rtcSetGeometryInstancedScene(s.instance, AcquireMeshScene(s.mesh));
  rtcSetGeometryMask(s.instance, s.bit);
  rtcSetGeometryTransform(s.instance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &s.meshToWorld[0][0]);
  rtcCommitGeometry(s.instance);
  rtcAttachGeometryByID(top_, s.instance, slot + 1);
  s.normalMatrix = glm::transpose(glm::inverse(glm::mat3(s.meshToWorld)));
  s.lastChange = queries_;
  ++moverCount_;
  topDirty_ = true;
}

void EmbreeRayQueries::DropMover(uint32_t slot) {
  Slot& s = slots_[slot];
  rtcDetachGeometry(top_, slot + 1);
  rtcReleaseGeometry(s.instance);
  s.instance = nullptr;
  ReleaseMeshScene(s.mesh.get());
  --moverCount_;
  topDirty_ = true;
}

void EmbreeRayQueries::Remove(uint32_t slot) {
  if (slot >= slots_.size() || slots_[slot].kind == Kind::None) return;
  Slot& s = slots_[slot];
  SetOffShared(slot, false);
  if (s.kind == Kind::Mover) DropMover(slot);
  else if (s.kind == Kind::Baked) LeaveStaticScene(slot);
  // Its own bit is not handed out again before the next rebuild (a copy
  // left behind may still carry it); rays stop asking for it now.
  if (s.ownBit) {
    layerBits_[s.layer] &= ~s.bit;
    offBits_ &= ~s.bit;
    cacheValid_ = false;
  }
  if (s.toggles > 0) --switchedSlots_;
  s = Slot{};
  hittable_[slot] = 0;
}

void EmbreeRayQueries::SetTransform(uint32_t slot, const glm::mat4& meshToWorld) {
  Slot& s = slots_[slot];
  if (s.meshToWorld == meshToWorld) return;
  s.meshToWorld = meshToWorld;
  if (s.kind == Kind::Dormant) return;
  if (s.kind == Kind::Baked) {
    if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;  // not built yet: the rebuild takes the new matrix
    LeaveStaticScene(slot);
    MakeMover(slot);
    return;
  }
  rtcSetGeometryTransform(s.instance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &meshToWorld[0][0]);
  rtcCommitGeometry(s.instance);
  s.normalMatrix = glm::transpose(glm::inverse(glm::mat3(meshToWorld)));
  s.lastChange = queries_;
  topDirty_ = true;
}

void EmbreeRayQueries::SetLayer(uint32_t slot, int layer) {
  Slot& s = slots_[slot];
  if (s.layer == layer) return;
  if (s.ownBit) {
    layerBits_[s.layer] &= ~s.bit;
    layerBits_[layer] |= s.bit;
    cacheValid_ = false;
  }
  s.layer = layer;
  if (s.kind == Kind::Dormant) return;
  if (s.kind == Kind::Baked) {
    if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;
    LeaveStaticScene(slot);
    MakeMover(slot);
    return;
  }
  s.bit = MoverBit(s);
  rtcSetGeometryMask(s.instance, s.bit);
  rtcCommitGeometry(s.instance);
  s.lastChange = queries_;
  topDirty_ = true;
}

void EmbreeRayQueries::SetHittable(uint32_t slot, bool hittable) {
  Slot& s = slots_[slot];
  if ((hittable_[slot] != 0) == hittable) return;
  hittable_[slot] = hittable ? 1 : 0;
  if (s.toggles++ == 0) ++switchedSlots_;
  if (s.ownBit) {
    if (hittable) offBits_ &= ~s.bit;
    else offBits_ |= s.bit;
  }
  SetOffShared(slot, OffShared(s, hittable));
  if (hittable && s.kind == Kind::Dormant && !staticDirty_) MakeMover(slot);
}

void EmbreeRayQueries::RebuildStaticScene() {
  // Copies left behind go; settled movers come back in.
  for (uint32_t id : leftBehind_) rtcDetachGeometry(static_, id);
  leftBehind_.clear();
  deadBakedTriangles_ = 0;
  for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
    Slot& s = slots_[slot];
    if (s.kind == Kind::Mover && queries_ - s.lastChange >= kSettledAfterQueries) {
      DropMover(slot);
      s.kind = Kind::Baked;
    }
    if (s.kind == Kind::Dormant && hittable_[slot]) s.kind = Kind::Baked;
    if (s.kind != Kind::Baked || s.bakedId != RTC_INVALID_GEOMETRY_ID) continue;
    // Off since it was made: it stays out of the tree. (One switched off
    // later stays in: the game switches a target off around each of its
    // checks, and a rebuild may come during one.)
    if (!hittable_[slot] && s.toggles == 0) {
      s.kind = Kind::Dormant;
      continue;
    }
    const TriangleMesh& mesh = *s.mesh;
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<glm::vec3*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, sizeof(glm::vec3), mesh.positions.size()));
    for (size_t i = 0; i < mesh.positions.size(); ++i)
      vertices[i] = glm::vec3(s.meshToWorld * glm::vec4(mesh.positions[i], 1.0f));
    s.normals.resize(mesh.TriangleCount());
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
      const glm::vec3 a = vertices[mesh.indices[3 * t]], b = vertices[mesh.indices[3 * t + 1]],
                      c = vertices[mesh.indices[3 * t + 2]];
      s.normals[t] = glm::normalize(glm::cross(b - a, c - a));
    }
    auto* indices = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(uint32_t), mesh.TriangleCount()));
    std::memcpy(indices, mesh.indices.data(), mesh.TriangleCount() * 3 * sizeof(uint32_t));
    if (glm::determinant(glm::mat3(s.meshToWorld)) < 0.0f)  // mirrored: keep the fronts outside
      for (size_t t = 0; t < mesh.TriangleCount(); ++t) std::swap(indices[3 * t + 1], indices[3 * t + 2]);
    rtcCommitGeometry(geometry);
    s.bakedId = rtcAttachGeometry(static_, geometry);
    rtcReleaseGeometry(geometry);
    if (s.bakedId >= bakedOwner_.size()) {
      bakedOwner_.resize(s.bakedId + 1, kNoSlot);
      bakedNormals_.resize(s.bakedId + 1, nullptr);
    }
    bakedOwner_[s.bakedId] = slot;
    bakedNormals_[s.bakedId] = s.normals.data();
    liveBakedTriangles_ += mesh.TriangleCount();
  }
  AssignBits();
  rtcCommitScene(static_);
  rtcCommitGeometry(staticInstance_);
  lastRebuild_ = queries_;
  staticDirty_ = false;
  topDirty_ = true;
}

void EmbreeRayQueries::AssignBits() {
  // Those in a scene, the ones that have been switched first: they are the
  // ones an own bit spares the filter.
  std::vector<uint32_t> order;
  for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
    const Slot& s = slots_[slot];
    if (s.kind == Kind::Mover || (s.kind == Kind::Baked && s.bakedId != RTC_INVALID_GEOMETRY_ID)) order.push_back(slot);
  }
  std::stable_partition(order.begin(), order.end(), [&](uint32_t slot) { return slots_[slot].toggles > 0; });
  // The first `own` get bits of their own; every layer of the rest one to share.
  std::vector<uint32_t> layersAfter(order.size() + 1, 0);
  for (size_t i = order.size(); i-- > 0;) layersAfter[i] = layersAfter[i + 1] | LayerBit(slots_[order[i]].layer);
  size_t own = std::min<size_t>(order.size(), 32);
  while (own > 0 && own + static_cast<size_t>(__builtin_popcount(layersAfter[own])) > 32) --own;
  std::fill(std::begin(layerBits_), std::end(layerBits_), 0u);
  std::fill(std::begin(sharedBit_), std::end(sharedBit_), 0u);
  usedBits_ = 0;
  uint32_t next = 0;
  for (uint32_t rest = layersAfter[own]; rest; rest &= rest - 1) sharedBit_[__builtin_ctz(rest)] = 1u << (own + next++);
  offBits_ = 0;
  spareOwnBits_ = 0;
  ownBits_ = own;
  for (Slot& s : slots_) s.ownBit = false;
  for (size_t i = 0; i < order.size(); ++i) {
    Slot& s = slots_[order[i]];
    s.ownBit = i < own;
    s.bit = s.ownBit ? 1u << i : sharedBit_[s.layer];
    usedBits_ |= s.bit;
    layerBits_[s.layer] |= s.bit;
    if (s.ownBit && !hittable_[order[i]]) offBits_ |= s.bit;
    if (s.ownBit && s.toggles == 0) ++spareOwnBits_;
    RTCGeometry geometry = s.kind == Kind::Mover ? s.instance : rtcGetGeometry(static_, s.bakedId);
    rtcSetGeometryMask(geometry, s.bit);
    rtcCommitGeometry(geometry);
  }
  for (uint32_t slot = 0; slot < slots_.size(); ++slot) SetOffShared(slot, OffShared(slots_[slot], hittable_[slot]));
  cacheValid_ = false;
}

bool EmbreeRayQueries::AnyMoverSettled() const {
  for (const Slot& s : slots_)
    if (s.kind == Kind::Mover && queries_ - s.lastChange >= kSettledAfterQueries) return true;
  return false;
}

RTCScene EmbreeRayQueries::SceneToTraceSlow() {
  // Movers that settled are baked, but a rebuild costs about as much as
  // casting a ray per baked triangle, so they wait at least that many rays.
  if (!staticDirty_ && moverCount_ > 0 && queries_ >= nextSettledCheck_) {
    nextSettledCheck_ = queries_ + kSettledAfterQueries;
    if (queries_ - lastRebuild_ >= liveBakedTriangles_ && AnyMoverSettled()) staticDirty_ = true;
  }
  // Colliders switched off that share their bit keep every query on the
  // filter; a rebuild can give them own bits in place of colliders that have
  // never been switched, and waits as long. Only if the bits go round every
  // collider that switches: otherwise most of them would still share.
  if (!staticDirty_ && offShared_ > 0 && spareOwnBits_ > 0 && switchedSlots_ <= ownBits_ &&
      queries_ >= nextBitsCheck_) {
    nextBitsCheck_ = queries_ + kSettledAfterQueries;
    if (queries_ - lastRebuild_ >= liveBakedTriangles_) staticDirty_ = true;
  }
  if (staticDirty_) RebuildStaticScene();
  if (moverCount_ == 0) return static_;
  if (topDirty_) {
    rtcCommitScene(top_);
    topDirty_ = false;
  }
  return top_;
}

inline void EmbreeRayQueries::FillHit(uint32_t slot, uint32_t prim, float distance, glm::vec3 sceneNormal,
                                      glm::vec3 direction, BackendHit& hit) const {
  const Slot& s = slots_[slot];
  hit.slot = slot;
  hit.triangle = static_cast<int>(prim);
  hit.distance = distance;
  const glm::vec3 normal = s.kind == Kind::Mover ? glm::normalize(s.normalMatrix * sceneNormal) : s.normals[prim];
  hit.normal = glm::dot(normal, direction) > 0.0f ? -normal : normal;
}

namespace {

void InitRay(RTCRay& ray, const RayQuery& query, uint32_t rayBits) {
  ray.org_x = query.origin.x;
  ray.org_y = query.origin.y;
  ray.org_z = query.origin.z;
  ray.tnear = 0.0f;
  ray.dir_x = query.direction.x;
  ray.dir_y = query.direction.y;
  ray.dir_z = query.direction.z;
  ray.time = 0.0f;
  ray.tfar = query.maxDistance;
  ray.mask = rayBits;
  ray.id = 0;
  ray.flags = 0;
}

// The facing test of the filter, on a finished hit.
inline bool FacesRay(glm::vec3 direction, float nx, float ny, float nz) {
  return direction.x * nx + direction.y * ny + direction.z * nz < 0.0f;
}

}  // namespace

void EmbreeRayQueries::InitContext(QueryContext& context, bool filtered, std::vector<BackendHit>* all) const {
  rtcInitIntersectContext(&context.base);
  if (filtered) context.base.filter = Filter;
  context.hittable = hittable_.data();
  context.bakedOwner = bakedOwner_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = all;
}

bool EmbreeRayQueries::ClosestFiltered(RTCScene scene, const RayQuery& query, uint32_t rayBits, BackendHit& hit) {
  QueryContext context;
  InitContext(context, true, nullptr);
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query, rayBits);
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context.base, &rayHit);
  if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  FillHit(SlotOf(context, rayHit.hit.instID[0], rayHit.hit.geomID), rayHit.hit.primID, rayHit.ray.tfar,
          {rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z}, query.direction, hit);
  return true;
}

// Without the filter the nearest triangle is found whichever way it faces;
// when it faces the ray, it is the answer the filter would have given, since
// the filter only drops candidates and Embree takes the nearest one left. A
// back face is traced again with the filter.
bool EmbreeRayQueries::Closest(const RayQuery& query, BackendHit& hit) {
  RTCScene scene = SceneToTrace();
  ++queries_;
  const uint32_t rayBits = RayBits(query.layerMask);
  if (FilterNeeded()) return ClosestFiltered(scene, query, rayBits, hit);
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query, rayBits);
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &rayHit);
  if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  if (!hitBackFaces_ && !FacesRay(query.direction, rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z))
    return ClosestFiltered(scene, query, rayBits, hit);
  FillBakedHit(rayHit.hit.geomID, rayHit.hit.primID, rayHit.ray.tfar, query.direction, hit);
  return true;
}

// The fields no trace changes, once for a batch's packet.
void EmbreeRayQueries::PreparePacket(RTCRayHit16& packet) {
  for (size_t i = 0; i < kLanes; ++i) {
    packet.ray.tnear[i] = 0.0f;
    packet.ray.time[i] = 0.0f;
    packet.ray.id[i] = static_cast<unsigned>(i);
    packet.ray.flags[i] = 0;
  }
}

// The rest, for the next rays. Lanes past `lanes` repeat the first ray (they
// are not valid, but Embree may still read them).
void EmbreeRayQueries::FillPacket(RTCRayHit16& packet, const RayQuery* queries, size_t lanes) {
  const uint32_t firstMask = queries[0].layerMask, firstBits = RayBits(firstMask);  // a batch shares one mask
  for (size_t i = 0; i < kLanes; ++i) {
    const RayQuery& q = queries[i < lanes ? i : 0];
    packet.ray.org_x[i] = q.origin.x;
    packet.ray.org_y[i] = q.origin.y;
    packet.ray.org_z[i] = q.origin.z;
    packet.ray.dir_x[i] = q.direction.x;
    packet.ray.dir_y[i] = q.direction.y;
    packet.ray.dir_z[i] = q.direction.z;
    packet.ray.tfar[i] = q.maxDistance;
    packet.ray.mask[i] = q.layerMask == firstMask ? firstBits : RayBits(q.layerMask);
    packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
  }
}

// What a trace changed: the far ends and the hits.
void EmbreeRayQueries::RestorePacket(RTCRayHit16& packet, const RayQuery* queries, size_t lanes) {
  for (size_t i = 0; i < kLanes; ++i) {
    packet.ray.tfar[i] = queries[i < lanes ? i : 0].maxDistance;
    packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
    packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
  }
}

// Each lane's answer; false (with answers that are to be written again) when
// a lane's nearest triangle faces away and `facing` asks for fronts only.
bool EmbreeRayQueries::TakePacket(const RTCRayHit16& packet, const RayQuery* queries, size_t lanes,
                                  std::optional<BackendHit>* out, bool facing) const {
  bool allFront = true;
  for (size_t i = 0; i < lanes; ++i) {
    const uint32_t geometry = packet.hit.geomID[i];
    if (geometry == RTC_INVALID_GEOMETRY_ID) {
      out[i].reset();
      continue;
    }
    const float nx = packet.hit.Ng_x[i], ny = packet.hit.Ng_y[i], nz = packet.hit.Ng_z[i];
    if (facing) allFront &= FacesRay(queries[i].direction, nx, ny, nz);
    const uint32_t instance = packet.hit.instID[0][i];
    if (instance == RTC_INVALID_GEOMETRY_ID || instance == kStaticInstanceId)
      FillBakedHit(geometry, packet.hit.primID[i], packet.ray.tfar[i], queries[i].direction, out[i].emplace());
    else
      FillHit(instance - 1, packet.hit.primID[i], packet.ray.tfar[i], {nx, ny, nz}, queries[i].direction,
              out[i].emplace());
  }
  return allFront;
}

void EmbreeRayQueries::ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) {
  RTCScene scene = SceneToTrace();
  queries_ += count;
  const bool filtered = FilterNeeded();
  QueryContext context, filterContext;
  InitContext(context, filtered, nullptr);
  context.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  InitContext(filterContext, true, nullptr);
  filterContext.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  alignas(64) int valid[kLanes];
  alignas(64) RTCRayHit16 packet;
  PreparePacket(packet);
  const bool facing = !filtered && !hitBackFaces_;
  for (size_t first = 0; first < count; first += kLanes) {
    const size_t lanes = std::min(kLanes, count - first);
    for (size_t i = 0; i < kLanes; ++i) valid[i] = i < lanes ? -1 : 0;
    FillPacket(packet, queries + first, lanes);
    // Where most packets meet a back face (a room seen through the backs of
    // its walls) tracing twice costs more than the filter: those go straight
    // to it, with a packet now and then tried without, to notice a change.
    if (facing && (againShare_ < kAgainLimit || ++packetsSinceTry_ >= kTryEvery)) {
      packetsSinceTry_ = 0;
      rtcIntersect16(valid, scene, &context.base, &packet);
      const bool again = !TakePacket(packet, queries + first, lanes, out + first, true);
      againShare_ += again ? (1024 - againShare_) / 16 : 0;
      againShare_ -= again ? 0 : againShare_ / 16;
      if (!again) continue;
      // The packet again with the filter, every lane as it was (which rays
      // share a packet decides, between triangles at the same distance,
      // which one a ray reports).
      RestorePacket(packet, queries + first, lanes);
    }
    rtcIntersect16(valid, scene, facing ? &filterContext.base : &context.base, &packet);
    TakePacket(packet, queries + first, lanes, out + first, false);
  }
}

void EmbreeRayQueries::All(const RayQuery& query, std::vector<BackendHit>& out) {
  RTCScene scene = SceneToTrace();
  ++queries_;
  std::vector<BackendHit> raw;
  QueryContext context;
  InitContext(context, true, &raw);
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query, RayBits(query.layerMask));
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context.base, &rayHit);
  // A triangle split across several leaves of the tree can be reported twice.
  std::sort(raw.begin(), raw.end(), [](const BackendHit& a, const BackendHit& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.triangle < b.triangle;
  });
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0 && raw[i].slot == raw[i - 1].slot && raw[i].triangle == raw[i - 1].triangle) continue;
    FillHit(raw[i].slot, static_cast<uint32_t>(raw[i].triangle), raw[i].distance, raw[i].normal, query.direction,
            out.emplace_back());
  }
}

}  // namespace engine::physics_internal
