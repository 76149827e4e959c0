#pragma once
// ReplaySolver: explores a level's states by playing the real game headlessly,
// frame by frame. It is the slow, literal way (kept as the reference the state
// solver is measured and checked against: quindle-solve --replay).
//
// A state is the set of targets still present together with the colours of
// every renderer. For each state the solver snaps the orbit camera over a grid
// of yaw and pitch, asks each remaining target through the game's own
// blending rule (BlendCheck, through RemovalTarget::CheckNowInternal) whether it would be
// removed from there, groups the hits of each target into regions, refines
// each region on a finer grid and takes its centre. Each candidate is then
// applied by running the real game at that orientation, held still, until the
// removal sequence has finished; the removal events become the recorded moves.
// States are reached by reloading the level and replaying the orientations
// that led there.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/solve/SolverOptions.h"

namespace engine {
class Runtime;
}
class RemovalRecorder;
class RemovalTarget;

class ReplaySolver {
 public:
  explicit ReplaySolver(SolverOptions options);
  ~ReplaySolver();

  SolverReport Solve();
  // The scene's name as the game knows it (the file stem for a scene file).
  const std::string& sceneName() const { return _sceneName; }

 private:
  struct Step {
    float yaw, pitch;
  };
  struct Edge {
    std::vector<SolutionTargetRemovalMove> moves;
    int child;
  };
  struct State {
    std::string key;
    std::vector<Step> path;
    int depth = 0;
    bool win = false;
    bool explored = false;
    std::vector<Edge> edges;
  };
  struct Candidate {
    int target;
    float yaw, pitch;
  };

  bool Reload();
  bool EnsureAt(int state);
  // Runs the game at (yaw, pitch) until the removals it causes have played
  // out; false when nothing was removed.
  bool Apply(const Step& step);
  std::vector<Candidate> Search();
  std::string StateKey() const;
  bool Won() const;
  std::vector<RemovalTarget*> RemainingTargets() const;
  void StepFrames(int frames);
  void Explore(int state);
  int FindOrAdd(const std::string& key, std::vector<Step> path, int depth);
  void Progress();
  // The explored graph, and the runs chosen from it.
  void CollectRuns(SolverReport& report);

  SolverOptions _o;
  std::string _sceneName;
  std::unique_ptr<engine::Runtime> _rt;
  std::unique_ptr<RemovalRecorder> _recorder;
  bool _holding = false;
  Step _hold{0, 0};
  int _current = -1;  // the state the loaded level is in; -1 unknown
  std::vector<State> _states;
  float _pitchMin = -80, _pitchMax = 80;
  long long _frames = 0;
  bool _truncated = false;
};
