// Building and taking down a scene of N objects, the way a scene load and an
// unload do it: each object made with a component that has an Update, the
// lifecycle held until the whole scene is built, then the scene replaced by
// an empty one. Also a large Destroy in the middle of a run. Every case should
// grow linearly with N: 10x the objects, about 10x the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/SceneInternal.h"

using namespace engine;

namespace {

class Ticker : public Component {
  QUINDLE_COMPONENT(Ticker)
 public:
  void Update() override { ++ticks; }
  int ticks = 0;
};

class Still : public Component {
  QUINDLE_COMPONENT(Still)
};

// Runs a frame task for as long as it lives (a flickering light).
class Runner : public Component {
  QUINDLE_COMPONENT(Runner)
 public:
  void Start() override { StartCoroutine(Forever()); }
  Task Forever() {
    for (;;) co_await NextFrame();
  }
};

// Listens to an event from its Awake to its OnDestroy, as the level's
// removal targets do.
Event<int> g_somethingHappened;
class Listener : public Component {
  QUINDLE_COMPONENT(Listener)
 public:
  void Awake() override { g_somethingHappened.Subscribe(this, &Listener::Hear); }
  void OnDestroy() override { g_somethingHappened.Unsubscribe(this, &Listener::Hear); }
  void Hear(int n) { heard += n; }
  int heard = 0;
};

enum Shape { kRoots = 0, kChildren = 1, kColliders = 2, kListeners = 3, kTasks = 4 };

// N objects with two components each: all at the scene's root, all under
// one parent (a room holding its pieces), or at the root each with a box
// collider in a row (pieces a ray can hit), at the root each listening to an
// event, or at the root with a frame task running on the first 20.
std::unique_ptr<Scene> MakeScene(int n, Shape shape) {
  auto scene = std::make_unique<Scene>("Bench");
  SceneInternal::SuspendLifecycle(*scene) = true;
  Transform* parent = nullptr;
  if (shape == kChildren) parent = GameObject::Create("Room", scene.get())->transform();
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("Piece", scene.get());
    if (parent) go->transform()->SetParent(parent, false);
    go->AddComponent<Ticker>();
    if (shape == kColliders) {
      const int column = i % 100, row = i / 100;
      go->transform()->SetPosition({static_cast<float>(column) * 2, static_cast<float>(row) * 2, 0});
      go->AddComponent<BoxCollider>();
    } else if (shape == kListeners) {
      go->AddComponent<Listener>();
    } else if (shape == kTasks && i < 20) {
      go->AddComponent<Runner>();
    } else {
      go->AddComponent<Still>();
    }
  }
  return scene;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Build, awake and start, then unload; each part timed on its own, the
// iteration time is their sum.
void BM_SceneLoadUnload(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Shape shape = static_cast<Shape>(state.range(1));
  double load = 0, unload = 0;
  for (auto _ : state) {
    Runtime rt;
    auto t0 = std::chrono::steady_clock::now();
    rt.scenes().StartScene(MakeScene(n, shape));
    rt.Step(1.0f / 60);
    if (shape == kColliders) {
      RaycastHit hit;  // the ray queries are built at the first
      benchmark::DoNotOptimize(Physics::Raycast(Vector3(0, 0, -10), Vector3(0, 0, 1), hit));
    }
    double l = Seconds(t0);
    auto t1 = std::chrono::steady_clock::now();
    rt.scenes().StartScene(std::make_unique<Scene>("Empty"));
    double u = Seconds(t1);
    load += l;
    unload += u;
    state.SetIterationTime(l + u);
  }
  state.counters["load_ms"] = benchmark::Counter(load * 1e3 / state.iterations());
  state.counters["unload_ms"] = benchmark::Counter(unload * 1e3 / state.iterations());
}
BENCHMARK(BM_SceneLoadUnload)
    ->ArgNames({"objects", "shape"})
    ->ArgsProduct({{1'000, 10'000, 100'000}, {kRoots, kChildren, kColliders, kListeners, kTasks}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Destroy() on every second object, first to last, then the frame that
// carries it out; the objects left go on updating.
void BM_SceneDestroyHalf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Shape shape = static_cast<Shape>(state.range(1));
  for (auto _ : state) {
    Runtime rt;
    rt.scenes().StartScene(MakeScene(n, shape));
    rt.Step(1.0f / 60);
    std::vector<GameObject*> doomed;
    size_t i = 0;
    for (Ticker* t : rt.scenes().FindObjectsOfType<Ticker>())
      if (i++ % 2 == 0) doomed.push_back(t->gameObject());
    auto t0 = std::chrono::steady_clock::now();
    for (GameObject* go : doomed) GameObject::Destroy(go);
    rt.Step(1.0f / 60);
    rt.Step(1.0f / 60);
    state.SetIterationTime(Seconds(t0));
  }
}
BENCHMARK(BM_SceneDestroyHalf)
    ->ArgNames({"objects", "shape"})
    ->ArgsProduct({{1'000, 10'000, 100'000}, {kRoots, kChildren}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
