// The solver on the largest shipped level (Level21, the most states): states
// explored per second by the frame-by-frame replay solver (reloads the level
// and replays the way to each state) and by the state solver (restores saved
// states, plays removals out at once), in one run. The replay solver stops
// after a few states; its rate is what counts. Both run in this process with
// one world (the state solver's worker processes are measured by
// quindle-solve --workers).
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "tools/solve/LevelSolver.h"
#include "tools/solve/ReplaySolver.h"

namespace {

constexpr const char* kLargest = "Level21";

template <class Solver>
void Run(benchmark::State& state, int maxStates) {
  engine::LogLevel saved = engine::Log::MinimumLevel();
  engine::Log::SetMinimumLevel(engine::LogLevel::None);
  int states = 0;
  double seconds = 0;
  for (auto _ : state) {
    SolverOptions o;
    o.sceneName = kLargest;
    o.maxStates = maxStates;
    o.workers = 1;
    SolverReport r = Solver(o).Solve();
    if (!r.loaded) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    states += r.statesExplored;
    seconds += r.seconds;
  }
  engine::Log::SetMinimumLevel(saved);
  state.counters["states"] = benchmark::Counter(states, benchmark::Counter::kAvgIterations);
  state.counters["states_per_s"] = seconds > 0 ? states / seconds : 0;
}

void BM_Solver_Replay_Level21(benchmark::State& state) { Run<ReplaySolver>(state, 12); }
void BM_Solver_State_Level21(benchmark::State& state) { Run<LevelSolver>(state, 20000); }

BENCHMARK(BM_Solver_Replay_Level21)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Solver_State_Level21)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
