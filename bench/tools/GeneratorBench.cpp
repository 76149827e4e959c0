// The room generator at every difficulty: 20 seeds each, two workers (the
// two cores the goal is set for), the seconds a room takes (fastest, median
// and worst), the candidates tried and how many seeds found a room within
// the budget. In the same run, one state-solver exploration of the largest
// shipped level stands beside them for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Log.h"
#include "tools/generate/RoomGenerator.h"
#include "tools/solve/LevelSolver.h"

namespace {

constexpr int kSeeds = 20;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Generate(benchmark::State& state) {
  const int difficulty = static_cast<int>(state.range(0));
  engine::LogLevel saved = engine::Log::MinimumLevel();
  engine::Log::SetMinimumLevel(engine::LogLevel::None);
  std::vector<double> times;
  int found = 0;
  double candidates = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= kSeeds; ++seed) {
      GenerateOptions o;
      o.difficulty = difficulty;
      o.seed = static_cast<uint64_t>(seed);
      o.workers = 2;
      const auto t0 = std::chrono::steady_clock::now();
      const GeneratedRoom room = RoomGenerator::Generate(o);
      times.push_back(Seconds(t0));
      found += room.found ? 1 : 0;
      candidates += room.candidatesTried;
    }
  }
  engine::Log::SetMinimumLevel(saved);
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  state.counters["best_s"] = n ? times.front() : 0;
  state.counters["median_s"] = n ? (n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2) : 0;
  state.counters["worst_s"] = n ? times.back() : 0;
  state.counters["found"] = found;
  state.counters["candidates"] = n ? candidates / static_cast<double>(n) : 0;
}

void BM_Solve_Level21(benchmark::State& state) {
  engine::LogLevel saved = engine::Log::MinimumLevel();
  engine::Log::SetMinimumLevel(engine::LogLevel::None);
  for (auto _ : state) {
    SolverOptions o;
    o.sceneName = "Level21";
    o.workers = 1;
    const auto t0 = std::chrono::steady_clock::now();
    SolverReport r = LevelSolver(o).Solve();
    state.counters["seconds"] = Seconds(t0);
    state.counters["states"] = r.statesExplored;
  }
  engine::Log::SetMinimumLevel(saved);
}

BENCHMARK(BM_Solve_Level21)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Generate)->DenseRange(1, 10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
