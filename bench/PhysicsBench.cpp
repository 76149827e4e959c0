// Ray query throughput: the engine's PhysicsWorld against raw Embree and raw
// Bullet on the same room and the same rays.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <embree3/rtcore.h>

#include <memory>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/TriangleMesh.h"

using namespace engine;

// The engine's own box and sphere triangles, so every scene has the same ones.
void PhysicsBenchUnitShape(ColliderShapeType type, std::vector<glm::vec3>& positions, std::vector<uint32_t>& indices);

namespace {

// One thing in the room. Boxes and spheres carry their size in the shape and only their place in
// the transform; the grids are unit sized and get their size from the transform's scale.
struct Object {
  ColliderShape shape;
  glm::mat4 transform;
};

// A grid of quads over the unit square in x, z at y = 0, fronts up (+y).
ColliderShape Grid(int cells, const std::string& key) {
  std::vector<glm::vec3> positions;
  std::vector<uint32_t> indices;
  // Both loops include the end value, as a row of cells needs one more vertex than it has cells:
  // 10 cells a side give 121 vertices and 200 triangles.
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) positions.push_back({float(i) / cells - 0.5f, 0.0f, float(j) / cells - 0.5f});
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      // The cell's corners: a and b on row j, c and d on the next row. With 10 cells, i = 2 and j
      // = 1 give a = 13, b = 14, c = 24, d = 25. The winding a, c, d and a, d, b is what turns
      // both normals to +y; swapping two of them would flip the front.
      const uint32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
      indices.insert(indices.end(), {a, c, d, a, d, b});
    }
  return ColliderShape::Mesh(positions, indices, key);
}

// A 10 × 4 × 10 room: six inward-facing grids, 30 boxes, 2 spheres.
std::vector<Object> Room() {
  std::vector<Object> room;
  const ColliderShape grid = Grid(10, "grid");
  const glm::mat4 I(1.0f);
  room.push_back({grid, glm::scale(I, {10, 1, 10})});                                                  // floor
  // The ceiling: the half turn about x makes the grid's front face down into the room. The scale
  // is the innermost factor, so it applies before the turn.
  room.push_back({grid, glm::scale(glm::rotate(glm::translate(I, {0, 4, 0}), glm::radians(180.0f), {1, 0, 0}), {10, 1, 10})});
  for (int side = 0; side < 4; ++side) {
    // Walls: turn to the side's direction at mid height, go 5 out along the turned z axis, then
    // tip the grid by -90 degrees so that its front looks back at the centre. The tip also stands
    // the grid's z axis upright, which is why the 4 in the scale below is the wall's height.
    glm::mat4 m = glm::rotate(glm::translate(I, {0, 2, 0}), glm::radians(90.0f * side), {0, 1, 0});
    m = glm::rotate(glm::translate(m, {0, 0, 5}), glm::radians(-90.0f), {1, 0, 0});
    room.push_back({grid, glm::scale(m, {10, 1, 4})});
  }
  // The seed is fixed and the generator local, so each call in a run builds the same room. The
  // worlds, the flat scenes and the blending rays call Room() separately and rely on getting the
  // same boxes.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-4.0f, 4.0f), size(0.3f, 1.2f), turn(0.0f, 6.28f);
  for (int i = 0; i < 30; ++i) {
    const float s = size(random);
    // The centre sits at half the height, so each box stands on the floor: s = 0.8 gives a box 1.2
    // high with its centre at 0.6.
    room.push_back({ColliderShape::Box({0, 0, 0}, {s, s * 1.5f, s}),
                    glm::rotate(glm::translate(I, {place(random), s * 0.75f, place(random)}), turn(random), {0, 1, 0})});
  }
  // The first sphere touches the floor; the second hangs with its lowest point 1.0 above it. They
  // come last, so the order is floor, ceiling, four walls, boxes at 6 to 35, spheres at 36 and 37.
  room.push_back({ColliderShape::Sphere({0, 0, 0}, 0.5f), glm::translate(I, {1.5f, 0.5f, 1.0f})});
  room.push_back({ColliderShape::Sphere({0, 0, 0}, 0.5f), glm::translate(I, {-2.0f, 1.5f, 2.5f})});
  return room;
}

// Scattered: rays in random directions over the room. Blending: what the
// blending check casts, groups of 64 rays from the camera through points of
// one box (in the order the boxes were placed), 10 000 rays in all.
enum class RaySet { Scattered, Blending };
// Shared by the ray builder and the batch benchmark, so that each batch holds the rays of a single
// box.
constexpr size_t kBlendingGroup = 64;

struct Rays {
  std::vector<glm::vec3> directions;
  // Inside the room, half a unit from the wall at z = -5. It is set before the constructor's body
  // runs, which subtracts it from each target.
  glm::vec3 origin{0.0f, 1.6f, -4.5f};
  explicit Rays(RaySet set) {
    std::mt19937 random(5);
    if (set == RaySet::Scattered) {
      // Targets start at z = -3, at least 1.5 in front of the origin, so the vector to normalize
      // is never zero.
      std::uniform_real_distribution<float> x(-5.0f, 5.0f), y(0.0f, 4.0f), z(-3.0f, 5.0f);
      for (int i = 0; i < 10000; ++i)
        directions.push_back(glm::normalize(glm::vec3(x(random), y(random), z(random)) - origin));
      return;
    }
    std::vector<Object> boxes;
    for (const Object& o : Room())
      if (o.shape.type == ColliderShapeType::Box) boxes.push_back(o);
    std::uniform_real_distribution<float> corner(-0.5f, 0.5f);
    // Goes round the boxes until the count is reached. 10000 rays make 156 full groups and a last
    // one of 16, which the inner loop's second condition cuts short.
    for (size_t b = 0; directions.size() < 10000; ++b) {
      const Object& box = boxes[b % boxes.size()];
      for (size_t i = 0; i < kBlendingGroup && directions.size() < 10000; ++i) {
        // A random point within the box's volume, in its own frame; the transform holds no size,
        // so the shape's size has to be multiplied in here.
        const glm::vec3 local = glm::vec3(corner(random), corner(random), corner(random)) * box.shape.size;
        directions.push_back(glm::normalize(glm::vec3(box.transform * glm::vec4(local, 1.0f)) - origin));
      }
    }
  }
};

const Rays& TheRays(RaySet set = RaySet::Scattered) {
  // Both sets are built on the first call and then shared. The benchmarks fetch their rays before
  // the timed loop, which keeps this work out of the measurement.
  static Rays scattered(RaySet::Scattered), blending(RaySet::Blending);
  return set == RaySet::Scattered ? scattered : blending;
}

std::unique_ptr<PhysicsWorld> MakeWorld(PhysicsBackend backend, std::vector<ColliderId>* ids = nullptr) {
  auto world = std::make_unique<PhysicsWorld>(backend);
  for (const Object& object : Room()) {
    ColliderDesc desc;
    desc.shape = object.shape;
    desc.transform = object.transform;
    const ColliderId id = world->CreateCollider(desc);
    // Ids are stored in room order, so a position in this list is also the object's position in
    // Room().
    if (ids) ids->push_back(id);
  }
  return world;
}

// Every triangle of the room in world space, as the flat scenes get it.
void Flatten(std::vector<glm::vec3>& positions, std::vector<uint32_t>& indices) {
  for (const Object& object : Room()) {
    std::vector<glm::vec3> local;
    std::vector<uint32_t> tris;
    glm::mat4 placement(1.0f);
    if (object.shape.type == ColliderShapeType::Mesh) {
      local = object.shape.positions;
      tris = object.shape.indices;
    } else {
      // Rebuild the same shapes the engine uses: unit box or level-4 icosphere.
      PhysicsBenchUnitShape(object.shape.type, local, tris);
      // A box scales by its full size on each axis, a sphere by its radius on all three. The
      // shape's own centre is applied before the object's transform.
      const glm::vec3 scale = object.shape.type == ColliderShapeType::Box ? object.shape.size : glm::vec3(object.shape.radius);
      placement = glm::scale(glm::translate(placement, object.shape.center), scale);
    }
    // Taken before this object's vertices are added, as its indices count from its own first
    // vertex. After the floor grid's 121 vertices, the next object's index 0 becomes 121.
    const uint32_t base = static_cast<uint32_t>(positions.size());
    for (const glm::vec3& p : local) positions.push_back(glm::vec3(object.transform * placement * glm::vec4(p, 1.0f)));
    for (uint32_t i : tris) indices.push_back(base + i);
  }
}

// Casts the whole ray set one ray at a time in each iteration, so the reported time is for 10000
// rays and the item rate is rays per second.
void BM_PhysicsWorldRaycast(benchmark::State& state, PhysicsBackend backend, RaySet set) {
  auto world = MakeWorld(backend);
  const Rays& rays = TheRays(set);
  size_t hits = 0;
  for (auto _ : state) {
    for (const glm::vec3& d : rays.directions) hits += world->Raycast(rays.origin, d).has_value();
  }
  // Makes the hit count observable, so the compiler cannot drop the casts as unused work.
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * rays.directions.size());
  // Hits add up over all iterations, hence the division by iterations times rays. The share should
  // agree between backends; a differing one means that they did not do the same work.
  state.counters["hit_share"] = double(hits) / double(state.iterations() * rays.directions.size());
}
BENCHMARK_CAPTURE(BM_PhysicsWorldRaycast, Embree, PhysicsBackend::Embree, RaySet::Scattered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhysicsWorldRaycast, Bullet, PhysicsBackend::Bullet, RaySet::Scattered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PhysicsWorldRaycast, Embree_blending, PhysicsBackend::Embree, RaySet::Blending)->Unit(benchmark::kMillisecond);

// The blending rays through RaycastBatch, one call per group (as the
// blending check casts one target's rays).
void BM_PhysicsWorldRaycastBatch(benchmark::State& state) {
  auto world = MakeWorld(PhysicsBackend::Embree);
  const Rays& rays = TheRays(RaySet::Blending);
  // One copy of the origin for each ray of a full group, made once outside the timed loop; a
  // shorter last group uses only the front of it.
  const std::vector<glm::vec3> origins(kBlendingGroup, rays.origin);
  std::vector<std::optional<RaycastHit>> out;
  size_t hits = 0;
  for (auto _ : state) {
    for (size_t first = 0; first < rays.directions.size(); first += kBlendingGroup) {
      // The last group has 10000 - 156 * 64 = 16 rays; without the minimum the call would read
      // past the end of the directions.
      const size_t count = std::min(kBlendingGroup, rays.directions.size() - first);
      world->RaycastBatch(origins.data(), rays.directions.data() + first, count, out);
      // Counts every entry of out, so this relies on the call leaving exactly one result per ray
      // of the group and none from the group before.
      for (const auto& h : out) hits += h.has_value();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * rays.directions.size());
  state.counters["hit_share"] = double(hits) / double(state.iterations() * rays.directions.size());
}
BENCHMARK(BM_PhysicsWorldRaycastBatch)->Name("BM_PhysicsWorldRaycastBatch/Embree_blending")->Unit(benchmark::kMillisecond);

// The bench room's triangles as one Embree geometry in one scene, world
// space; `robust` as the engine's scenes are built.
RTCScene FlatScene(RTCDevice device, bool robust, size_t& triangles) {
  std::vector<glm::vec3> positions;
  std::vector<uint32_t> indices;
  Flatten(positions, indices);
  RTCScene scene = rtcNewScene(device);
  if (robust) rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  // Embree allocates this buffer and the geometry owns it. The vertices must be copied in before
  // the geometry is committed.
  auto* v = static_cast<glm::vec3*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            sizeof(glm::vec3), positions.size()));
  std::copy(positions.begin(), positions.end(), v);
  // One element is a whole triangle, three indices, so the element count is a third of the index
  // count.
  auto* ix = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                            3 * sizeof(uint32_t), indices.size() / 3));
  std::copy(indices.begin(), indices.end(), ix);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(scene, geometry);
  // The attached scene keeps its own reference, so dropping this one leaves the geometry alive
  // until the scene goes.
  rtcReleaseGeometry(geometry);
  // Has to come before the commit, which is where the acceleration structure gets built.
  rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
  rtcCommitScene(scene);
  triangles = indices.size() / 3;
  // The caller owns the scene and releases it, then the device.
  return scene;
}

// Single rays straight into Embree, on a scene without the robust flag: a baseline with none of
// the engine's work per ray. Setting up the context and the ray is inside the timed loop and
// counts towards the result.
void BM_RawEmbreeFlatScene(benchmark::State& state, RaySet set) {
  RTCDevice device = rtcNewDevice(nullptr);
  size_t triangles = 0;
  RTCScene scene = FlatScene(device, false, triangles);
  const Rays& rays = TheRays(set);
  size_t hits = 0;
  for (auto _ : state) {
    for (const glm::vec3& d : rays.directions) {
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      // A fresh record for each ray, as a hit overwrites tfar and the hit fields. The braces zero
      // what is not set below, such as tnear and time.
      RTCRayHit rh{};
      rh.ray.org_x = rays.origin.x;
      rh.ray.org_y = rays.origin.y;
      rh.ray.org_z = rays.origin.z;
      rh.ray.dir_x = d.x;
      rh.ray.dir_y = d.y;
      rh.ray.dir_z = d.z;
      rh.ray.tfar = INFINITY;
      rh.ray.mask = ~0u;
      // Embree leaves this value in place on a miss, so it has to be set beforehand for the
      // comparison after the call to work.
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(scene, &context, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * rays.directions.size());
  state.counters["triangles"] = double(triangles);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}

// The floor a batch can reach: the same rays, in order, 16 to a packet
// (rtcIntersect16), on a robust scene with no filter and no hit to build.
void BM_RawEmbreeFlatScenePackets(benchmark::State& state, RaySet set) {
  RTCDevice device = rtcNewDevice(nullptr);
  size_t triangles = 0;
  RTCScene scene = FlatScene(device, true, triangles);
  const Rays& rays = TheRays(set);
  const size_t count = rays.directions.size();
  size_t hits = 0;
  for (auto _ : state) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    // Tells Embree that neighbouring rays run alike, which holds for rays from one origin towards
    // one box.
    context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
    for (size_t first = 0; first < count; first += 16) {
      // Embree requires 64-byte alignment for the 16-wide mask and packet.
      alignas(64) int valid[16];
      alignas(64) RTCRayHit16 packet;
      for (size_t i = 0; i < 16; ++i) {
        const bool used = first + i < count;
        // Lanes past the last ray repeat the packet's first direction, so nothing is read out of
        // range. With 10000 rays there are exactly 625 full packets and no such lane.
        const glm::vec3& d = rays.directions[used ? first + i : first];
        // Embree traces lanes marked -1 and skips those marked 0.
        valid[i] = used ? -1 : 0;
        packet.ray.org_x[i] = rays.origin.x;
        packet.ray.org_y[i] = rays.origin.y;
        packet.ray.org_z[i] = rays.origin.z;
        // The packet starts uninitialised, so the ray fields that the single-ray version gets as
        // zero are written out here.
        packet.ray.tnear[i] = 0.0f;
        packet.ray.dir_x[i] = d.x;
        packet.ray.dir_y[i] = d.y;
        packet.ray.dir_z[i] = d.z;
        packet.ray.time[i] = 0.0f;
        packet.ray.tfar[i] = INFINITY;
        packet.ray.mask[i] = ~0u;
        packet.ray.id[i] = static_cast<unsigned>(i);
        packet.ray.flags[i] = 0;
        packet.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
      }
      rtcIntersect16(valid, scene, &context, &packet);
      // The second condition leaves unused lanes out of the count.
      for (size_t i = 0; i < 16 && first + i < count; ++i) hits += packet.hit.geomID[i] != RTC_INVALID_GEOMETRY_ID;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["triangles"] = double(triangles);
  rtcReleaseScene(scene);
  rtcReleaseDevice(device);
}
BENCHMARK_CAPTURE(BM_RawEmbreeFlatScenePackets, blending, RaySet::Blending)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_RawEmbreeFlatScene, scattered, RaySet::Scattered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawEmbreeFlatScene, blending, RaySet::Blending)->Unit(benchmark::kMillisecond);

// The same room in plain Bullet, with one collision object for each room object and the scattered
// rays. Everything before the timed loop is setup.
void BM_RawBulletTriangleMeshes(benchmark::State& state) {
  // One static btBvhTriangleMeshShape per room object, vertices in world space.
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  // Bullet keeps raw pointers from world to object to shape to mesh, so these lists own all three
  // for the whole run. Moving a unique_ptr into a list does not move what it points to.
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<glm::vec3> positions;
  std::vector<uint32_t> indices;
  for (const Object& object : Room()) {
    positions.clear();
    indices.clear();
    std::vector<glm::vec3> local;
    std::vector<uint32_t> tris;
    glm::mat4 placement(1.0f);
    if (object.shape.type == ColliderShapeType::Mesh) {
      local = object.shape.positions;
      tris = object.shape.indices;
    } else {
      PhysicsBenchUnitShape(object.shape.type, local, tris);
      const glm::vec3 scale = object.shape.type == ColliderShapeType::Box ? object.shape.size : glm::vec3(object.shape.radius);
      placement = glm::scale(glm::translate(placement, object.shape.center), scale);
    }
    auto mesh = std::make_unique<btTriangleMesh>();
    for (size_t t = 0; t < tris.size(); t += 3) {
      glm::vec3 w[3];
      // The placement is baked into the vertices, so the collision object keeps its identity
      // transform.
      for (int k = 0; k < 3; ++k) w[k] = glm::vec3(object.transform * placement * glm::vec4(local[tris[t + k]], 1.0f));
      mesh->addTriangle(btVector3(w[0].x, w[0].y, w[0].z), btVector3(w[1].x, w[1].y, w[1].z),
                        btVector3(w[2].x, w[2].y, w[2].z));
    }
    // Quantized bounds are switched on, which makes the tree more compact.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    auto collisionObject = std::make_unique<btCollisionObject>();
    collisionObject->setCollisionShape(shape.get());
    world.addCollisionObject(collisionObject.get());
    meshes.push_back(std::move(mesh));
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(collisionObject));
  }
  const Rays& rays = TheRays();
  const btVector3 from(rays.origin.x, rays.origin.y, rays.origin.z);
  size_t hits = 0;
  for (auto _ : state) {
    for (const glm::vec3& d : rays.directions) {
      // Bullet tests a segment and not an endless ray. The room's diagonal is about 14.7, so a
      // length of 30 passes through the walls from any point inside.
      const btVector3 to = from + btVector3(d.x, d.y, d.z) * 30.0f;
      // The callback remembers the closest hit so far, so each ray needs a new one.
      btCollisionWorld::ClosestRayResultCallback callback(from, to);
      world.rayTest(from, to, callback);
      hits += callback.hasHit();
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * rays.directions.size());
  // The objects are declared after the world and thus destroyed before it; without this the
  // world's destructor would go through freed objects.
  for (auto& object : objects) world.removeCollisionObject(object.get());
}
BENCHMARK(BM_RawBulletTriangleMeshes)->Unit(benchmark::kMillisecond);

// The game's pattern: one object changes, then rays are cast.
void BM_MoveOneColliderThenRaycast(benchmark::State& state, PhysicsBackend backend) {
  std::vector<ColliderId> ids;
  auto world = MakeWorld(backend, &ids);
  // Positions 0 to 5 are the floor, ceiling and walls, so this is the fifth box.
  const ColliderId box = ids[10];
  const glm::mat4 base = world->GetTransform(box);
  const Rays& rays = TheRays();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Each step starts from the stored base, so the box does not drift: it rises from 0 to 0.099
    // and starts over, and i = 250 lifts it by 0.05. The transform differs from one iteration to
    // the next, so an update is asked for each time.
    world->SetTransform(box, glm::translate(base, {0.0f, 0.001f * float(i % 100), 0.0f}));
    hits += world->Raycast(rays.origin, rays.directions[i % rays.directions.size()]).has_value();
    ++i;
  }
  benchmark::DoNotOptimize(hits);
  // One item is a move plus a ray, so the time includes whatever the world does to take in the
  // change.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_MoveOneColliderThenRaycast, Embree, PhysicsBackend::Embree)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveOneColliderThenRaycast, Bullet, PhysicsBackend::Bullet)->Unit(benchmark::kMicrosecond);

// A collider made in a room already built (and gone again), a ray between.
void BM_AddColliderThenRaycast(benchmark::State& state, PhysicsBackend backend) {
  auto world = MakeWorld(backend);
  const Rays& rays = TheRays();
  size_t i = 0, hits = 0;
  ColliderDesc desc;
  desc.shape = ColliderShape::Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
  for (auto _ : state) {
    // The box's centre goes from z = 0 to 0.99 in steps of 0.01, then starts over, so successive
    // colliders are not in the same place.
    desc.transform = glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.01f * float(i % 100)});
    const ColliderId id = world->CreateCollider(desc);
    hits += world->Raycast(rays.origin, rays.directions[i++ % rays.directions.size()]).has_value();
    // Keeps the world at its starting size; otherwise each iteration would cast into a fuller room
    // than the last.
    world->DestroyCollider(id);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_AddColliderThenRaycast, Embree, PhysicsBackend::Embree)->Unit(benchmark::kMicrosecond);

// The blending check's pattern: switch a collider off, cast, switch it on.
void BM_ToggleColliderAroundRaycast(benchmark::State& state) {
  std::vector<ColliderId> ids;
  auto world = MakeWorld(PhysicsBackend::Embree, &ids);
  const Rays& rays = TheRays();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Position 12 is the seventh box. The ray is cast while it is off, and switching it on again
    // gives each iteration the same starting state, so one item is two switches and a ray.
    world->SetEnabled(ids[12], false);
    hits += world->Raycast(rays.origin, rays.directions[i++ % rays.directions.size()]).has_value();
    world->SetEnabled(ids[12], true);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToggleColliderAroundRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace

// Replaces the contents of both vectors with copies of the engine's mesh. Any type other than Box
// gets the sphere, so callers must handle Mesh shapes themselves first, as both do.
void PhysicsBenchUnitShape(ColliderShapeType type, std::vector<glm::vec3>& positions, std::vector<uint32_t>& indices) {
  auto mesh = type == ColliderShapeType::Box ? engine::physics_internal::TriangleMesh::UnitBox()
                                             : engine::physics_internal::TriangleMesh::UnitSphere();
  positions = mesh->positions;
  indices = mesh->indices;
}
