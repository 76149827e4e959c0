// Building the solution graph from recorded runs: the indexed graph against
// the walk from the root it replaced, on the same generated runs of five
// moves each (1000 moves at 200 runs).
#include <benchmark/benchmark.h>

#include "game/solutions/SolutionGraph.h"
#include "support/SolutionGraphReference.h"

namespace {

LevelSolution FiveMoveRuns(int runs) {
  LevelSolution s = solution_reference::GeneratedSolution(runs, 12, 7, false);
  for (LevelRun& run : s.runs) {
    while (run.moves.size() < 5)
      run.moves.push_back(solution_reference::TargetMove("T" + std::to_string(run.moves.size() + 20)));
    run.moves.resize(5);
  }
  return s;
}

void Indexed(benchmark::State& state) {
  const LevelSolution solution = FiveMoveRuns(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Solutions::SolutionGraph graph;
    graph.Initialize(solution);
    benchmark::DoNotOptimize(graph.root);
  }
  state.counters["moves"] = static_cast<double>(state.range(0) * 5);
}

void Walk(benchmark::State& state) {
  const LevelSolution solution = FiveMoveRuns(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    solution_reference::WalkGraph graph(solution);
    benchmark::DoNotOptimize(graph.nodes.data());
  }
  state.counters["moves"] = static_cast<double>(state.range(0) * 5);
}

}  // namespace

BENCHMARK(Indexed)
    ->Name("SolutionGraph/indexed")
    ->ArgName("runs")
    ->RangeMultiplier(2)
    ->Range(25, 200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Walk)
    ->Name("SolutionGraph/walk")
    ->ArgName("runs")
    ->RangeMultiplier(2)
    ->Range(25, 200)
    ->Unit(benchmark::kMillisecond);
