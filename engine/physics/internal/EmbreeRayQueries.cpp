#include "engine/physics/internal/EmbreeRayQueries.h"

#include <algorithm>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsLayers.h"

namespace engine::physics_internal {
namespace {

// In the top-level scene the static scene is instance 0 and the mover in slot
// s is instance s + 1.
constexpr uint32_t kStaticInstanceId = 0;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
// A mover unchanged for this many queries counts as settled: the next
// rebuild of the static scene bakes it.
constexpr uint64_t kSettledAfterQueries = 256;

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

// Extends Embree's context with what the filter needs; Embree passes the
// context pointer through to the filter untouched.
struct QueryContext {
  RTCIntersectContext base;
  const uint8_t* hittable;
  const uint32_t* bakedOwner;
  bool hitBackFaces;
  std::vector<BackendHit>* all;  // set for RaycastAll: record and reject every hit
};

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
  rtcSetSceneFlags(static_, RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(static_, RTC_BUILD_QUALITY_HIGH);
  top_ = rtcNewScene(device_);
  rtcSetSceneFlags(top_, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_ROBUST);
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
  rtcSetSceneFlags(entry.scene, RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(entry.scene, RTC_BUILD_QUALITY_HIGH);
  RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree's own buffers carry the padding its vector loads need past the end.
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                               3 * sizeof(float), mesh->positions.size()));
  std::memcpy(vertices, mesh->positions.data(), mesh->positions.size() * 3 * sizeof(float));
  auto* indices = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                 3 * sizeof(uint32_t), mesh->TriangleCount()));
  std::memcpy(indices, mesh->indices.data(), mesh->TriangleCount() * 3 * sizeof(uint32_t));
  rtcSetGeometryIntersectFilterFunction(geometry, Filter);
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
  Slot& s = slots_[slot];
  s = Slot{};
  s.kind = Kind::Baked;
  s.mesh = std::move(mesh);
  s.meshToWorld = meshToWorld;
  s.mask = LayerBit(layer);
  hittable_[slot] = hittable ? 1 : 0;
  // Into a static scene about to be rebuilt anyway (a room being made);
  // otherwise an instance, baked once it has settled.
  if (!staticDirty_) MakeMover(slot);
}

// A baked collider's copy stays in the static tree until the next rebuild,
// owned by no one, so the filter rejects it.
void EmbreeRayQueries::LeaveStaticScene(Slot& s) {
  if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;
  bakedOwner_[s.bakedId] = kNoSlot;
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
  s.instance = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
  rtcSetGeometryInstancedScene(s.instance, AcquireMeshScene(s.mesh));
  rtcSetGeometryMask(s.instance, s.mask);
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
  if (s.kind == Kind::Mover) DropMover(slot);
  else LeaveStaticScene(s);
  s = Slot{};
  hittable_[slot] = 0;
}

void EmbreeRayQueries::SetTransform(uint32_t slot, const glm::mat4& meshToWorld) {
  Slot& s = slots_[slot];
  if (s.meshToWorld == meshToWorld) return;
  s.meshToWorld = meshToWorld;
  if (s.kind == Kind::Baked) {
    if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;  // not built yet: the rebuild takes the new matrix
    LeaveStaticScene(s);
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
  if (s.mask == LayerBit(layer)) return;
  s.mask = LayerBit(layer);
  if (s.kind == Kind::Baked) {
    if (s.bakedId == RTC_INVALID_GEOMETRY_ID) return;
    LeaveStaticScene(s);
    MakeMover(slot);
    return;
  }
  rtcSetGeometryMask(s.instance, s.mask);
  rtcCommitGeometry(s.instance);
  s.lastChange = queries_;
  topDirty_ = true;
}

void EmbreeRayQueries::SetHittable(uint32_t slot, bool hittable) { hittable_[slot] = hittable ? 1 : 0; }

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
    if (s.kind != Kind::Baked || s.bakedId != RTC_INVALID_GEOMETRY_ID) continue;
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
    rtcSetGeometryMask(geometry, s.mask);
    rtcSetGeometryIntersectFilterFunction(geometry, Filter);
    rtcCommitGeometry(geometry);
    s.bakedId = rtcAttachGeometry(static_, geometry);
    rtcReleaseGeometry(geometry);
    if (s.bakedId >= bakedOwner_.size()) bakedOwner_.resize(s.bakedId + 1, kNoSlot);
    bakedOwner_[s.bakedId] = slot;
    liveBakedTriangles_ += mesh.TriangleCount();
  }
  rtcCommitScene(static_);
  rtcCommitGeometry(staticInstance_);
  lastRebuild_ = queries_;
  staticDirty_ = false;
  topDirty_ = true;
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

void InitRay(RTCRay& ray, const RayQuery& query) {
  ray.org_x = query.origin.x;
  ray.org_y = query.origin.y;
  ray.org_z = query.origin.z;
  ray.tnear = 0.0f;
  ray.dir_x = query.direction.x;
  ray.dir_y = query.direction.y;
  ray.dir_z = query.direction.z;
  ray.time = 0.0f;
  ray.tfar = query.maxDistance;
  ray.mask = query.layerMask;
  ray.id = 0;
  ray.flags = 0;
}

}  // namespace

std::optional<BackendHit> EmbreeRayQueries::Closest(const RayQuery& query) {
  RTCScene scene = SceneToTrace();
  ++queries_;
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.hittable = hittable_.data();
  context.bakedOwner = bakedOwner_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = nullptr;
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query);
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context.base, &rayHit);
  std::optional<BackendHit> result;
  if (rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID)
    FillHit(SlotOf(context, rayHit.hit.instID[0], rayHit.hit.geomID), rayHit.hit.primID, rayHit.ray.tfar,
            {rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z}, query.direction, result.emplace());
  return result;
}

void EmbreeRayQueries::ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) {
  RTCScene scene = SceneToTrace();
  queries_ += count;
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  context.hittable = hittable_.data();
  context.bakedOwner = bakedOwner_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = nullptr;
  constexpr size_t kLanes = 16;
  for (size_t first = 0; first < count; first += kLanes) {
    const size_t lanes = std::min(kLanes, count - first);
    alignas(64) int valid[kLanes];
    alignas(64) RTCRayHit16 packet;
    for (size_t i = 0; i < kLanes; ++i) {
      const bool used = i < lanes;
      valid[i] = used ? -1 : 0;
      const RayQuery& q = queries[first + (used ? i : 0)];
      packet.ray.org_x[i] = q.origin.x;
      packet.ray.org_y[i] = q.origin.y;
      packet.ray.org_z[i] = q.origin.z;
      packet.ray.tnear[i] = 0.0f;
      packet.ray.dir_x[i] = q.direction.x;
      packet.ray.dir_y[i] = q.direction.y;
      packet.ray.dir_z[i] = q.direction.z;
      packet.ray.time[i] = 0.0f;
      packet.ray.tfar[i] = q.maxDistance;
      packet.ray.mask[i] = q.layerMask;
      packet.ray.id[i] = static_cast<unsigned>(i);
      packet.ray.flags[i] = 0;
      packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
      packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
    }
    rtcIntersect16(valid, scene, &context.base, &packet);
    for (size_t i = 0; i < lanes; ++i) {
      if (packet.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) {
        out[first + i] = std::nullopt;
        continue;
      }
      FillHit(SlotOf(context, packet.hit.instID[0][i], packet.hit.geomID[i]), packet.hit.primID[i], packet.ray.tfar[i],
              {packet.hit.Ng_x[i], packet.hit.Ng_y[i], packet.hit.Ng_z[i]}, queries[first + i].direction,
              out[first + i].emplace());
    }
  }
}

void EmbreeRayQueries::All(const RayQuery& query, std::vector<BackendHit>& out) {
  RTCScene scene = SceneToTrace();
  ++queries_;
  std::vector<BackendHit> raw;
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.hittable = hittable_.data();
  context.bakedOwner = bakedOwner_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = &raw;
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query);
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
