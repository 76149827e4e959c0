// Frames of the first level at the game's portrait size under the machine's
// GL (llvmpipe on CI): draw alone with and without the screen transition,
// the update alone, and the whole frame. Needs a display (run under
// xvfb-run without one); skipped otherwise.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;

struct Level {
  Window window;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<ForwardRenderer> renderer;
  ScreenColorTransition* fade = nullptr;
  std::string problem;

  Level() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      problem = "no display: run the benchmarks under xvfb-run";
      return;
    }
    problem = window.Open({.title = "bench", .width = kWidth, .height = kHeight, .hidden = true, .vsync = false});
    if (!problem.empty()) return;
    rt = std::make_unique<Runtime>();
    EngineServices::Install(*rt);
    rt->scenes().SetActiveSceneInternal(SceneLoader::LoadByName("Level1"));
    Screen::SetResolution(kWidth, kHeight);
    renderer = std::make_unique<ForwardRenderer>();
    renderer->SetOutputSize(kWidth, kHeight);
    problem = renderer->Initialize();
    if (!problem.empty()) return;
    rt->Step(1 / 60.0f);
    Camera* cam = Camera::main();
    if (!cam) {
      problem = "Level1 has no main camera";
      return;
    }
    fade = cam->gameObject()->GetComponent<ScreenColorTransition>();
    if (!fade) fade = cam->gameObject()->AddComponent<ScreenColorTransition>();
    if (!fade->material) fade->material = std::make_shared<Material>(Shader::Find("Quindle/ScreenTransition"));
    SetFade(false);
  }
  ~Level() {
    renderer.reset();
    rt.reset();
  }
  void SetFade(bool on) {
    fade->alpha = on ? 0.5f : 0;
    fade->delta = 0;
    fade->set_enabled(on);
  }
};

Level& Shared() {
  static Level level;
  return level;
}

void Draw(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  l.SetFade(state.range(0) != 0);
  for (auto _ : state) {
    l.renderer->RenderFrame();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws"] = l.renderer->lastFrameStats().drawCalls;
  l.SetFade(false);
}

void Update(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  for (auto _ : state) l.rt->Step(1 / 60.0f);
}

void WholeFrame(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  l.renderer->AttachTo(*l.rt);
  for (auto _ : state) {
    l.rt->Step(1 / 60.0f);
    l.renderer->Present(kWidth, kHeight);
    glFinish();
  }
  l.renderer->Detach();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Draw)->Name("Render/Level1_540x960/draw")->ArgName("transition")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Update)->Name("Render/Level1_540x960/update")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeFrame)->Name("Render/Level1_540x960/frame")->Unit(benchmark::kMillisecond)->UseRealTime();
