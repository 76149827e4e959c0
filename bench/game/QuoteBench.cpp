// The quote's per-frame work: the solve test alone, and a whole headless
// frame of the first quote level while its quote shows (every letter's
// renderer, the solve test, the UI hit test; no drawing).
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/quote/Quote.h"
#include "game/devtools/FreshWorld.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

void SolveTest(benchmark::State& state) {
  const Vector3 qf(0, 0, 1), qu(0, 1, 0);
  Vector3 cf = glm::normalize(Vector3(0.01f, 0.02f, 1)), cu(0, 1, 0);
  int solved = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cf);
    solved += Quote::IsAligned(cf, cu, qf, qu, 0.001f);
  }
  benchmark::DoNotOptimize(solved);
}

void QuoteLevelFrame(benchmark::State& state) {
  Log::SetMinimumLevel(LogLevel::Error);
  Runtime rt;
  FreshWorld::Prepare(rt);
  SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadByName("Level4"));
  rt.RunFor(1.0f, 60);  // the letters are appearing
  for (auto _ : state) rt.Step(1 / 60.0f);
}

}  // namespace

BENCHMARK(SolveTest)->Name("Quote/solve_test");
BENCHMARK(QuoteLevelFrame)->Name("Quote/Level4_headless_frame")->Unit(benchmark::kMicrosecond);
