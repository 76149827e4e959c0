// Building the solution graph from generated solutions: runs of 20 moves over
// 20 targets, each run sharing a random beginning with an earlier one (as
// recorded runs do) and shuffling the rest. Reports the nodes built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/core/Log.h"
#include "game/solutions/LevelSolution.h"
#include "game/solutions/SolutionGraph.h"

namespace {

LevelSolution MakeSolution(int runs, int moves) {
  std::mt19937 rng(1234);
  LevelSolution s;
  std::vector<std::vector<int>> orders;
  for (int r = 0; r < runs; ++r) {
    std::vector<int> order(static_cast<size_t>(moves));
    std::iota(order.begin(), order.end(), 0);
    size_t keep = 0;
    if (!orders.empty()) {
      order = orders[std::uniform_int_distribution<size_t>(0, orders.size() - 1)(rng)];
      keep = std::uniform_int_distribution<size_t>(0, static_cast<size_t>(moves) - 1)(rng);
    }
    std::shuffle(order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(), rng);
    orders.push_back(order);
    LevelRun run;
    run.leadsToWin = true;
    for (int t : order) {
      SolutionTargetRemovalMove m;
      std::string name = "Target" + std::to_string(t);
      m.target = LevelObject(name, name + "Quindle/Flat");
      m.receivers.emplace_back("Wall" + std::to_string(t % 4), "Wall" + std::to_string(t % 4) + "Quindle/Flat", "Cube");
      run.moves.push_back(std::move(m));
    }
    s.runs.push_back(std::move(run));
  }
  return s;
}

void BM_SolutionGraphBuild(benchmark::State& state) {
  LevelSolution s = MakeSolution(static_cast<int>(state.range(0)), 20);
  size_t nodes = 0;
  for (auto _ : state) {
    Solutions::SolutionGraph g;
    g.Initialize(s);
    nodes = g.NodeCount();
    benchmark::DoNotOptimize(g.root);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["runs"] = static_cast<double>(state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SolutionGraphBuild)->Arg(50)->Arg(5)->Arg(10)->Arg(25)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
