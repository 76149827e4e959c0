// Cost of the blending rule: one check of a ~400-vertex target in a small
// room, and one whole frame while five such targets check every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/Utils.h"
#include "game/targets/RemovalTarget.h"
#include "game/devtools/FreshWorld.h"

using namespace engine;

namespace {

const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);

// A room: orthographic orbit camera at z = -10 looking along +Z, a back wall,
// side walls, a floor, and `n` spheres (builtin:Sphere) of the wall's colour.
// With `blocked`, a coral chip sits behind each sphere's bottom pole, so the
// first pass runs through every ring before it stops and nothing is removed.
struct Room {
  LogCapture log;
  Runtime rt;
  CameraMouseOrbit* orbit = nullptr;
  std::vector<RemovalTarget*> targets;

  Room(int n, bool blocked, float timeBetweenChecks) {
    FreshWorld::Prepare(rt);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->AddComponent<Camera>()->orthographic = true;
    orbit = cam->AddComponent<CameraMouseOrbit>();
    orbit->autoMovement = false;
    orbit->distanceHorizontal = orbit->distanceVertical = 10;
    orbit->UpdateCameraPose(Rotation::Identity());
    auto cube = AssetDatabase::Current().Load<Mesh>("builtin:Cube");
    auto sphere = AssetDatabase::Current().Load<Mesh>("builtin:Sphere");
    auto wall = [&](Vector3 at, Vector3 size, Color c) {
      GameObject* go = GameObject::Create("Wall");
      go->transform()->SetPosition(at);
      go->transform()->SetLocalScale(size);
      go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
      go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(c));
      go->AddComponent<BoxCollider>();
    };
    wall(Vector3(0, 0, 5), Vector3(12, 12, 1), kTeal);
    wall(Vector3(-4, 0, 0), Vector3(1, 12, 12), kTeal);
    wall(Vector3(4, 0, 0), Vector3(1, 12, 12), kTeal);
    wall(Vector3(0, -5, 0), Vector3(12, 1, 12), kTeal);
    for (int i = 0; i < n; ++i) {
      const float x = n == 1 ? 0.0f : -2.0f + 4.0f * static_cast<float>(i) / static_cast<float>(n - 1);
      GameObject* go = GameObject::Create("Sphere" + std::to_string(i));
      go->transform()->SetPosition(Vector3(x, 0, 0));
      go->AddComponent<MeshFilter>()->SetSharedMesh(sphere);
      go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kTeal));
      go->AddComponent<SphereCollider>();
      auto* t = go->AddComponent<RemovalTarget>();
      t->timeBetweenChecks = timeBetweenChecks;
      targets.push_back(t);
      if (blocked) wall(Vector3(x, -0.5f, 2), Vector3(0.1f), kCoral);
    }
    // Past the stillness delay.
    for (int i = 0; i < 20; ++i) rt.Step(1 / 60.f);
  }

  static std::shared_ptr<Material> Mat(const Color& c) {
    auto m = std::make_shared<Material>(Shader::Find("Quindle/Flat"));
    m->SetColor("_Color", c);
    return m;
  }
};

// One check of a sphere that fully blends: every vertex in the first pass,
// every tenth in the second.
void BM_BlendingCheckSphere(benchmark::State& state) {
  Room room(1, false, 1000);
  RemovalTarget* t = room.targets[0];
  const int n = t->gameObject()->GetComponent<MeshFilter>()->sharedMesh()->vertexCount();
  bool fully = false;
  for (auto _ : state) {
    fully = t->CheckNowInternal().blended;
    benchmark::DoNotOptimize(fully);
  }
  if (!fully) state.SkipWithError("the sphere does not blend in the bench room");
  const int rays = n + (n + 9) / 10;
  state.counters["vertices"] = n;
  state.counters["rays_per_check"] = rays;
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(rays) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendingCheckSphere)->Unit(benchmark::kMicrosecond);

// A whole frame of the room while five targets each run a full-length check
// (stopped only at their last ring) every frame.
void BM_RoomFrameFiveTargetsChecking(benchmark::State& state) {
  Room room(5, true, 0.001f);
  for (auto _ : state) room.rt.Step(1 / 60.f);
  for (auto* t : room.targets)
    if (!t->IsActive()) state.SkipWithError("a target was removed");
  state.counters["targets"] = 5;
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomFrameFiveTargetsChecking)->Unit(benchmark::kMicrosecond);

// The same room with no target checking this frame, for comparison.
void BM_RoomFrameIdle(benchmark::State& state) {
  Room room(5, true, 1e9f);
  for (auto _ : state) room.rt.Step(1 / 60.f);
}
BENCHMARK(BM_RoomFrameIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
