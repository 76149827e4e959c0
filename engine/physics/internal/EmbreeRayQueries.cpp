#include "engine/physics/internal/EmbreeRayQueries.h"

#include <algorithm>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsLayers.h"

namespace engine::physics_internal {
namespace {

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
  bool hitBackFaces;
  std::vector<BackendHit>* all;  // set for RaycastAll: record and reject every hit
};

// Whether a hit on the instance in `slot` counts: the collider is hittable
// and the ray meets the front of the triangle. Both vectors are in the
// instance's object space here, and the sign of their dot product survives
// any invertible transform (normals transform with the inverse transpose),
// mirrored ones included.
inline bool Accept(const QueryContext& context, uint32_t slot, float facing) {
  return context.hittable[slot] && (facing < 0.0f || context.hitBackFaces);
}

// Packets of 16 (ClosestBatch): the lanes read straight from Embree's
// structure-of-arrays layout, which the compiler can keep in vectors.
void FilterPacket16(const RTCFilterFunctionNArguments* args, const QueryContext& context) {
  const auto* ray = reinterpret_cast<const RTCRay16*>(args->ray);
  const auto* hit = reinterpret_cast<const RTCHit16*>(args->hit);
  for (unsigned i = 0; i < 16; ++i) {
    if (!args->valid[i]) continue;
    const float facing = ray->dir_x[i] * hit->Ng_x[i] + ray->dir_y[i] * hit->Ng_y[i] + ray->dir_z[i] * hit->Ng_z[i];
    if (!Accept(context, hit->instID[0][i], facing)) args->valid[i] = 0;
  }
}

void Filter(const RTCFilterFunctionNArguments* args) {
  const auto& context = *reinterpret_cast<const QueryContext*>(args->context);
  if (args->N == 16 && !context.all) {
    FilterPacket16(args, context);
    return;
  }
  const unsigned n = args->N;
  for (unsigned i = 0; i < n; ++i) {
    if (!args->valid[i]) continue;
    const float nx = RTCHitN_Ng_x(args->hit, n, i), ny = RTCHitN_Ng_y(args->hit, n, i),
                nz = RTCHitN_Ng_z(args->hit, n, i);
    const float facing = RTCRayN_dir_x(args->ray, n, i) * nx + RTCRayN_dir_y(args->ray, n, i) * ny +
                         RTCRayN_dir_z(args->ray, n, i) * nz;
    const uint32_t slot = RTCHitN_instID(args->hit, n, i, 0);
    if (!Accept(context, slot, facing)) {
      args->valid[i] = 0;
      continue;
    }
    if (context.all) {
      BackendHit h;
      h.slot = slot;
      h.triangle = static_cast<int>(RTCHitN_primID(args->hit, n, i));
      h.distance = RTCRayN_tfar(args->ray, n, i);
      h.normal = {nx, ny, nz};  // object space, fixed up by All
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
  top_ = rtcNewScene(device_);
  rtcSetSceneFlags(top_, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_ROBUST);
  rtcSetSceneBuildQuality(top_, RTC_BUILD_QUALITY_LOW);
}

EmbreeRayQueries::~EmbreeRayQueries() {
  for (Instance& instance : instances_)
    if (instance.geometry) rtcReleaseGeometry(instance.geometry);
  rtcReleaseScene(top_);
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
  if (slot >= instances_.size()) {
    instances_.resize(slot + 1);
    hittable_.resize(slot + 1, 0);
  }
  Instance& instance = instances_[slot];
  instance.mesh = mesh.get();
  instance.geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
  rtcSetGeometryInstancedScene(instance.geometry, AcquireMeshScene(mesh));
  rtcSetGeometryMask(instance.geometry, LayerBit(layer));
  hittable_[slot] = hittable ? 1 : 0;
  rtcAttachGeometryByID(top_, instance.geometry, slot);
  SetTransform(slot, meshToWorld);
}

void EmbreeRayQueries::Remove(uint32_t slot) {
  if (slot >= instances_.size() || !instances_[slot].geometry) return;
  Instance& instance = instances_[slot];
  rtcDetachGeometry(top_, slot);
  rtcReleaseGeometry(instance.geometry);
  ReleaseMeshScene(instance.mesh);
  instance = Instance{};
  hittable_[slot] = 0;
  topDirty_ = true;
}

void EmbreeRayQueries::SetTransform(uint32_t slot, const glm::mat4& meshToWorld) {
  Instance& instance = instances_[slot];
  rtcSetGeometryTransform(instance.geometry, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &meshToWorld[0][0]);
  rtcCommitGeometry(instance.geometry);
  instance.normalMatrix = glm::transpose(glm::inverse(glm::mat3(meshToWorld)));
  topDirty_ = true;
}

void EmbreeRayQueries::SetLayer(uint32_t slot, int layer) {
  rtcSetGeometryMask(instances_[slot].geometry, LayerBit(layer));
  rtcCommitGeometry(instances_[slot].geometry);
  topDirty_ = true;
}

void EmbreeRayQueries::SetHittable(uint32_t slot, bool hittable) { hittable_[slot] = hittable ? 1 : 0; }

void EmbreeRayQueries::CommitIfNeeded() {
  if (!topDirty_) return;
  rtcCommitScene(top_);
  topDirty_ = false;
}

BackendHit EmbreeRayQueries::MakeHit(uint32_t slot, uint32_t prim, float distance, glm::vec3 objectNormal,
                                     glm::vec3 direction) const {
  BackendHit hit;
  hit.slot = slot;
  hit.triangle = static_cast<int>(prim);
  hit.distance = distance;
  glm::vec3 normal = glm::normalize(instances_[slot].normalMatrix * objectNormal);
  hit.normal = glm::dot(normal, direction) > 0.0f ? -normal : normal;
  return hit;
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
  CommitIfNeeded();
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.hittable = hittable_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = nullptr;
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query);
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(top_, &context.base, &rayHit);
  if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) return std::nullopt;
  return MakeHit(rayHit.hit.instID[0], rayHit.hit.primID, rayHit.ray.tfar,
                 {rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z}, query.direction);
}

void EmbreeRayQueries::ClosestBatch(const RayQuery* queries, size_t count, std::optional<BackendHit>* out) {
  CommitIfNeeded();
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.base.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
  context.hittable = hittable_.data();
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
    rtcIntersect16(valid, top_, &context.base, &packet);
    for (size_t i = 0; i < lanes; ++i) {
      if (packet.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID) {
        out[first + i] = std::nullopt;
        continue;
      }
      out[first + i] = MakeHit(packet.hit.instID[0][i], packet.hit.primID[i], packet.ray.tfar[i],
                               {packet.hit.Ng_x[i], packet.hit.Ng_y[i], packet.hit.Ng_z[i]}, queries[first + i].direction);
    }
  }
}

void EmbreeRayQueries::All(const RayQuery& query, std::vector<BackendHit>& out) {
  CommitIfNeeded();
  std::vector<BackendHit> raw;
  QueryContext context;
  rtcInitIntersectContext(&context.base);
  context.hittable = hittable_.data();
  context.hitBackFaces = hitBackFaces_;
  context.all = &raw;
  RTCRayHit rayHit;
  InitRay(rayHit.ray, query);
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(top_, &context.base, &rayHit);
  // A triangle split across several leaves of the tree can be reported twice.
  std::sort(raw.begin(), raw.end(), [](const BackendHit& a, const BackendHit& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.triangle < b.triangle;
  });
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0 && raw[i].slot == raw[i - 1].slot && raw[i].triangle == raw[i - 1].triangle) continue;
    out.push_back(MakeHit(raw[i].slot, raw[i].triangle, raw[i].distance, raw[i].normal, query.direction));
  }
}

}  // namespace engine::physics_internal
