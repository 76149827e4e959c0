/*
 * Times three camera calls, each benchmark building its own runtime and posed camera before its
 * loop so that set-up stays out of the measured time.
 */
#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

// The blending test projects and casts through every sampled vertex, so these
// two calls run thousands of times a check.
struct CameraFixture {
  // Constructed before the constructor body runs, so the runtime already exists when
  // GameObject::Create is called.
  Runtime rt;
  Camera* cam;
  CameraFixture() {
    GameObject* go = GameObject::Create("cam");
    go->transform()->SetPosition({3, 4, -20});
    go->transform()->SetEulerAngles({20, -35, 0});
    cam = go->AddComponent<Camera>();
  }
};

void BM_WorldToViewportPoint(benchmark::State& state) {
  CameraFixture f;
  Vector3 p(1, 2, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.cam->WorldToViewportPoint(p));
    // Gives each call a slightly different input from the last.
    p.x += 1e-4f;
  }
}
BENCHMARK(BM_WorldToViewportPoint);

void BM_ViewportPointToRay(benchmark::State& state) {
  CameraFixture f;
  Vector3 v(0.3f, 0.6f, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.cam->ViewportPointToRay(v));
    // The step is tiny so the ray drifts slowly: 100,000 iterations take x from 0.3 to about 0.4.
    v.x += 1e-6f;
  }
}
BENCHMARK(BM_ViewportPointToRay);

void BM_CameraMain(benchmark::State& state) {
  CameraFixture f;
  // These carry no added Camera, so the lookup is timed with 200 other objects present.
  for (int i = 0; i < 200; ++i) GameObject::Create("filler");
  for (auto _ : state) benchmark::DoNotOptimize(Camera::main());
}
BENCHMARK(BM_CameraMain);

}  // namespace
