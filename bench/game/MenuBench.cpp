// The game's first moments and its menu under the machine's GL (llvmpipe on
// CI), at the portrait size 540 x 960:
//   Menu/boot_first_frame   from nothing to the boot scene's first frame on
//                           screen: window, GL set-up, scene load, one frame
//                           drawn (UI included) and finished;
//   Menu/level_select_frame one whole frame of the level select (update, the
//                           rooms of the carousel, the sky, the UI), after it
//                           has settled.
// Needs a display (run under xvfb-run without one); skipped otherwise.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/UIRenderer.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/devtools/FreshWorld.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

constexpr int kWidth = 540, kHeight = 960;

bool HaveDisplay(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("no display: run the benchmarks under xvfb-run");
  return false;
}

// A game as the app makes one, showing `scene`.
struct Game {
  Window window;
  std::unique_ptr<Runtime> rt;
  std::unique_ptr<ForwardRenderer> renderer;
  std::unique_ptr<UIRenderer> ui;
  std::string problem;

  explicit Game(const char* scene) {
    problem = window.Open({.title = "bench", .width = kWidth, .height = kHeight, .hidden = true, .vsync = false});
    if (!problem.empty()) return;
    rt = FreshWorld::Make();
    renderer = std::make_unique<ForwardRenderer>();
    ui = std::make_unique<UIRenderer>(*renderer);
    ui->Install();
    Screen::SetResolution(kWidth, kHeight);
    renderer->SetOutputSize(kWidth, kHeight);
    problem = renderer->Initialize();
    if (!problem.empty()) return;
    SceneManagerInternal::SetActiveScene(rt->scenes(), SceneLoader::LoadByName(scene));
    renderer->AttachTo(*rt);
  }
  ~Game() {
    if (renderer) renderer->Detach();
    ui.reset();
    renderer.reset();
    rt.reset();
  }
  void Frame() {
    rt->Step(1 / 60.0f);
    renderer->Present(kWidth, kHeight);
    glFinish();
  }
};

void BootFirstFrame(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  Log::SetMinimumLevel(LogLevel::Error);
  for (auto _ : state) {
    auto game = std::make_unique<Game>("Boot");
    if (!game->problem.empty()) {
      state.SkipWithError(game->problem.c_str());
      break;
    }
    game->Frame();
    state.PauseTiming();  // tearing down is not part of the launch
    game.reset();
    state.ResumeTiming();
  }
}

void LevelSelectFrame(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  Log::SetMinimumLevel(LogLevel::Error);
  Game game("Menu");
  if (!game.problem.empty()) {
    state.SkipWithError(game.problem.c_str());
    return;
  }
  for (int i = 0; i < 180; ++i) game.Frame();  // the screen fade and the first focus are over
  for (auto _ : state) game.Frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BootFirstFrame)->Name("Menu/boot_first_frame")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(LevelSelectFrame)->Name("Menu/level_select_frame")->Unit(benchmark::kMillisecond)->UseRealTime();
