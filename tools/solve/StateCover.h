#pragma once
// StateCover: what the solvers make of the graph of a level's states once it
// is explored: the winning runs to ship (a set that passes through every
// state from which the level can still be won), runs into the dead ends, and
// how well a solution file covers the winnable states.
#include <cstddef>
#include <string>
#include <vector>

#include "game/solutions/LevelRun.h"
#include "game/solutions/WinnableStates.h"

class LevelSolution;

struct CoverGraph {
  struct Edge {
    int child = 0;
    std::vector<SolutionTargetRemovalMove> moves;  // one view's removals, in order
  };
  struct Node {
    bool won = false;       // every target gone
    bool explored = false;  // its edges are all known
    std::vector<Edge> edges;
  };
  std::vector<Node> nodes;  // node 0 is the start; every edge removes a target, so no cycles

  // Whether the level can still be won from each node.
  std::vector<char> Winnable() const;
  // Children before parents.
  std::vector<int> ChildrenFirst() const;
};

// A shortest win first (the hint from the start leads the short way), then
// runs that each pass through as many winnable states not yet on a run as
// any win can, until every winnable state lies on one. At most `maxRuns`.
std::vector<LevelRun> CoveringRuns(const CoverGraph& g, size_t maxRuns);
// One shortest way into each dead end (explored, targets left, no move), not
// winning; at most `maxRuns`.
std::vector<LevelRun> LosingRuns(const CoverGraph& g, size_t maxRuns);

struct Coverage {
  int winnable = 0;  // winnable states of the graph
  int covered = 0;   // of them, the ones the file's winning runs pass through
  // Lost states the game could not tell from a winnable one (same state key),
  // and states that two ways in give different keys.
  int confused = 0;
  int split = 0;
};
Coverage CheckCoverage(const CoverGraph& g, const LevelSolution& solution, const WinnableStates::Colours& colours);
