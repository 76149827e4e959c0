#pragma once
// LevelSolver: explores every state of a level and measures it.
//
// States are expanded by SolverWorld (saved states restored, removals played
// out at once with the game's own blending check). With several workers, each
// is a process of its own with a world of its own (the engine's services are
// per process); this process keeps the table of states, hands each worker one
// state at a time and merges what comes back. The graph of states gives the
// figures of the report and the winning runs written to the solution file.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/solve/SolverOptions.h"
#include "tools/solve/SolverWorld.h"

class LevelSolver {
 public:
  explicit LevelSolver(SolverOptions options);
  ~LevelSolver();

  SolverReport Solve();
  // The scene's name as the game knows it (the file stem for a scene file).
  const std::string& sceneName() const { return _sceneName; }

 private:
  struct Edge {
    float yaw, pitch;
    std::vector<SolverWorld::Removal> removals;
    int parent, child;
  };
  struct State {
    SolverWorld::Snapshot snap;
    int remaining = 0;
    int views = 0;  // the fewest views a way found so far takes from the start
    bool explored = false;
    std::vector<Edge> edges;
  };
  struct Worker {
    int pid = -1;
    int toChild = -1, fromChild = -1;
    int busyWith = -1;  // state id, or -1 when idle
    long long checks = 0, rays = 0;
  };

  void Integrate(int id, std::vector<SolverWorld::Edge> edges);
  // Whether the figures are already sure to leave the limits; says why in
  // _outside.
  bool Outside();
  bool StartWorkers(int n);
  void StopWorkers();
  [[noreturn]] void WorkerMain(int in, int out);
  std::vector<int> ChildrenFirst() const;
  void Figures(SolverReport& report);
  CoverGraph Graph();
  void Progress(bool force = false);

  SolverOptions _o;
  std::string _sceneName;
  std::unique_ptr<SolverWorld> _world;
  std::vector<State> _states;
  std::unordered_map<std::string, int> _index;  // state key -> id
  std::vector<int> _todo;
  std::vector<Worker> _workers;
  bool _truncated = false;
  std::string _outside;
  int _deadEnds = 0;
  int _fewestViewsToWin = 1 << 30;
  double _lastProgress = 0;
};
