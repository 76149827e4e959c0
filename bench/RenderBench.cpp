// Frames of the first level at the game's portrait size under the machine's
// GL (llvmpipe on CI): draw alone with and without the screen transition,
// the update alone, and the whole frame; and a HUD-sized UI drawn over it.
// Needs a display (run under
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
#include "engine/render/UIRenderer.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDrawList.h"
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

// A HUD of 40 flat panels and 8 labels of 12 letters (about 130 quads, two
// textures) drawn over the output image; arg 1 builds the draw list too,
// arg 0 only draws a list built once.
void DrawUi(benchmark::State& state) {
  Level& l = Shared();
  if (!l.problem.empty()) {
    state.SkipWithError(l.problem.c_str());
    return;
  }
  GameObject* canvas = GameObject::Create("BenchCanvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<RectTransform>();
  for (int i = 0; i < 48; ++i) {
    GameObject* go = GameObject::Create("Item");
    go->transform()->SetParent(canvas->transform(), false);
    go->AddComponent<RectTransform>()->Place({(i % 6) / 6.0f + 0.08f, (i / 6) / 8.0f + 0.06f}, {160, 100});
    if (i % 6 == 5) {
      Text* t = go->AddComponent<Text>();
      t->text = "Level " + std::to_string(i) + " done";
      t->fontSize = 36;
    } else {
      go->AddComponent<Image>()->SetColor(Color(0.2f, 0.3f, 0.4f, 0.6f));
    }
  }
  UIRenderer ui(*l.renderer);
  UIDrawList list;
  Canvas::BuildDrawLists(list);
  l.renderer->RenderFrame();
  gl::RenderTexture::BindDefault(kWidth, kHeight);
  for (auto _ : state) {
    if (state.range(0) != 0)
      ui.Draw(kWidth, kHeight);
    else
      ui.Draw(list, kWidth, kHeight);
    glFinish();
  }
  state.counters["quads"] = ui.lastFrameStats().quads;
  state.counters["calls"] = ui.lastFrameStats().drawCalls;
  GameObject::DestroyImmediate(canvas);
}

}  // namespace

BENCHMARK(DrawUi)->Name("Render/UI_540x960/draw")->ArgName("build")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Draw)->Name("Render/Level1_540x960/draw")->ArgName("transition")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Update)->Name("Render/Level1_540x960/update")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeFrame)->Name("Render/Level1_540x960/frame")->Unit(benchmark::kMillisecond)->UseRealTime();
