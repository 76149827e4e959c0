#pragma once
// What the solvers are asked (SolverOptions) and what they find (SolverReport).
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "game/solutions/LevelRun.h"
#include "tools/solve/StateCover.h"

struct SolverOptions {
  std::string sceneName;   // a scene of assets/scenes, or
  std::string sceneFile;   // a scene file path
  std::string assetsRoot;  // the assets folder the level's world reads; empty: the source tree's
  float yawStep = 5;       // degrees of the coarse grid
  float pitchStep = 5;
  float refineStep = 1;  // degrees of the grid around each hit region
  float fps = 60;
  float startupSeconds = 3;  // the level start counts its targets at 2.5 s
  int maxStates = 20000;
  size_t maxRuns = static_cast<size_t>(-1);  // runs chosen for the solution file (all that covering takes)
  int workers = 1;                           // processes exploring states, each with a world of its own
  bool stopWhenLoud = false;  // end after the start when the start view is not quiet (the room generator)
  // The search ends as soon as the level's figures are sure to fall outside
  // these (the room generator's band): more dead ends, a win in fewer
  // views, or a chance that random play wins that can no longer reach the
  // range. The report then says which (SolverReport::outside); by default
  // nothing ends it early.
  struct Limits {
    int maxDeadEnds = 1 << 30;
    int minViews = 0;
    double minRandomWin = 0, maxRandomWin = 1;
  } limits;
  std::function<void(const std::string&)> progress;  // one status line at a time
  std::function<void(const std::string&)> trace;     // each candidate and edge, when set
};

// The scene's name as the game knows it: the file stem for a scene file.
inline std::string SolverSceneName(const SolverOptions& o) {
  if (o.sceneFile.empty()) return o.sceneName;
  std::string f = o.sceneFile;
  size_t slash = f.find_last_of('/');
  if (slash != std::string::npos) f = f.substr(slash + 1);
  size_t dot = f.rfind('.');
  return dot == std::string::npos ? f : f.substr(0, dot);
}

struct SolverReport {
  bool loaded = false;
  std::string error;  // why the level could not be loaded
  int targets = 0;
  std::vector<std::string> goneAtStart;  // removed at the start view, before the level counted
  // Whether no target blends from the start view or one grid step away; else
  // the nearest such quiet view on the grid.
  bool startQuiet = true;
  float startYaw = 0, startPitch = 0, quietYaw = 0, quietPitch = 0;
  int statesExplored = 0;
  int deadEnds = 0;
  bool solvable = false;
  bool truncated = false;  // maxStates was reached
  // Why the search ended early, outside SolverOptions::limits; empty when it
  // ran to the end. The figures are then those of the part explored.
  std::string outside;
  // Per depth (removals made): states explored there and their edges.
  std::vector<int> statesPerDepth, edgesPerDepth;
  // Runs chosen for the solution file: winning runs that pass through every
  // winnable state (a shortest first); for a level that cannot be won, the
  // ways into its dead ends.
  std::vector<LevelRun> runs;
  // One shortest way into each dead end.
  std::vector<LevelRun> deadEndRuns;
  // The explored graph, and the colour each target's removal gives, for
  // measuring a solution file against it.
  CoverGraph graph;
  WinnableStates::Colours colours;
  // Per node of the graph, whether the fail observer's rule calls it lost
  // (the state solver only; empty otherwise).
  std::vector<char> observerLost;
  // Figures of the whole state graph (the state solver fills them).
  double winningRuns = 0;               // distinct removal orders that win
  double losingRuns = 0;                // distinct removal orders that end in a dead end
  int shortestWin = 0, longestWin = 0;  // removals in a winning run
  double branching = 0;                 // mean distinct next states of a state that is not an end
  int maxBranching = 0;
  double randomWinChance = 0;  // chance that uniformly random choices win
  int firstDeadEndDepth = -1;  // fewest removals that reach a dead end
  long long checks = 0;        // blending checks run
  long long rays = 0;          // rays those checks cast (the state solver)
  long long framesStepped = 0;
  double seconds = 0;
};
