#pragma once
// What the solution graph is compared with, in tests and benchmarks: the
// graph built the way it was before states were indexed (every move walks the
// graph from the root), and seeded generated solutions.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/solutions/LevelSolution.h"
#include "game/solutions/SolutionGraph.h"

namespace solution_reference {

// The graph as it was built before states were indexed: every move walks the
// graph breadth first from the root, within the search bound. Kept here as
// the reference the indexed graph must reproduce.
struct WalkNode {
  LevelObjectSet objects;
  std::vector<WalkNode*> children;
};

struct WalkGraph {
  std::vector<std::unique_ptr<WalkNode>> nodes;

  WalkNode* Find(const LevelObjectSet& objects) {
    std::deque<WalkNode*> queue{nodes.front().get()};
    int examined = 0;
    while (!queue.empty() && examined < Solutions::SolutionGraph::kSearchBound) {
      WalkNode* n = queue.front();
      queue.pop_front();
      if (Solutions::SolutionGraph::FullOverlap(n->objects, objects)) return n;
      for (WalkNode* c : n->children) queue.push_back(c);
      ++examined;
    }
    return nullptr;
  }

  explicit WalkGraph(const LevelSolution& solution) {
    nodes.push_back(std::make_unique<WalkNode>());
    for (const LevelRun& run : solution.runs)
      for (const auto& move : run.moves) nodes[0]->objects.Add(move.target);
    for (const LevelRun& run : solution.runs) {
      WalkNode* current = nodes[0].get();
      for (const auto& move : run.moves) {
        LevelObjectSet next = current->objects;
        if (!next.Remove(move.target)) continue;
        WalkNode* match = Find(next);
        if (!match) {
          nodes.push_back(std::make_unique<WalkNode>());
          match = nodes.back().get();
          match->objects = std::move(next);
        }
        if (std::find(current->children.begin(), current->children.end(), match) == current->children.end())
          current->children.push_back(match);
        current = match;
      }
    }
  }
};

// A move of the target named `name`, with no receivers.
inline SolutionTargetRemovalMove TargetMove(const std::string& name) {
  SolutionTargetRemovalMove m;
  m.target = LevelObject(name, name + "Quindle/Flat");
  return m;
}

// Runs over `targets` targets: each removes a seeded random order of a
// seeded random number of them, some sharing beginnings, some repeating a
// target (which the graph skips with a log line) unless `repeats` is off.
inline LevelSolution GeneratedSolution(int runs, int targets, uint32_t seed, bool repeats = true) {
  std::mt19937 rng(seed);
  LevelSolution s;
  for (int r = 0; r < runs; ++r) {
    std::vector<int> order(static_cast<size_t>(targets));
    for (int i = 0; i < targets; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    if (r > 0 && rng() % 3 == 0) {  // share the previous run's first moves
      const auto& prev = s.runs.back().moves;
      std::vector<int> shared;
      for (size_t i = 0; i < prev.size() / 2; ++i) shared.push_back(std::stoi(prev[i].target.nameText().substr(1)));
      std::stable_partition(order.begin(), order.end(),
                            [&](int t) { return std::find(shared.begin(), shared.end(), t) != shared.end(); });
      std::copy(shared.begin(), shared.end(), order.begin());
    }
    const size_t length = 1 + rng() % static_cast<uint32_t>(targets);
    LevelRun run;
    for (size_t i = 0; i < length; ++i) run.moves.push_back(TargetMove("T" + std::to_string(order[i])));
    if (rng() % 10 == 0 && repeats) run.moves.push_back(run.moves.front());
    s.runs.push_back(run);
  }
  return s;
}

}  // namespace solution_reference
