#pragma once
// SolverWorld: one loaded level that the state solver moves between states
// without replaying: a state is saved as the active flag of every scene object
// and every colour property of every renderer's own material, and restored by
// writing back what differs.
//
// Expanding a state asks each remaining target, over a grid of camera yaw and
// pitch, whether it blends (the game's own rule, BlendCheck, through
// RemovalTarget::CheckNowInternal), takes one orientation per region of hits, and plays
// each such view out at once (no frames, no animation):
//   - every target that blends from there goes together, its receivers as the
//     game extends them;
//   - while the receivers still show their old colours, targets uncovered by
//     the removals may blend too and go with them (the game keeps checking
//     during the colour transition);
//   - then the removals' colours land (RemovalTarget::RecolourAfterRemovalInternal),
//     and the view is checked again until nothing more goes.
// A view whose removals colour one surface differently depending on which
// lands last is left out: the game decides that by the timing of checks.
// A target's regions are remembered with the objects its rays hit; they are
// reused in a later state while those objects keep their colour and activity
// and no object inactive then has come back.
//
// Main thread of its process only: the engine's services are per process.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "game/solutions/SolutionTargetRemovalMove.h"
#include "tools/solve/SolverOptions.h"

namespace engine {
class GameObject;
class Material;
class Renderer;
class Runtime;
}  // namespace engine
class CameraMouseOrbit;
class RemovalTarget;

class SolverWorld {
 public:
  struct Snapshot {
    std::vector<uint8_t> active;  // activeSelf per scene object
    std::vector<float> colors;    // RGBA per colour slot
  };
  struct Removal {
    int target = 0;
    std::vector<int> receivers;  // renderer indices, in the game's order
  };
  struct Edge {
    float yaw = 0, pitch = 0;
    std::vector<Removal> removals;  // in the order the game removes them
    Snapshot child;
  };

  SolverWorld();
  ~SolverWorld();
  SolverWorld(const SolverWorld&) = delete;
  SolverWorld& operator=(const SolverWorld&) = delete;

  // Loads the level and runs its start (the count at 2.5 s); false with a
  // reason when it cannot be played.
  bool Load(const SolverOptions& options, std::string& error);

  Snapshot Save() const;
  void Restore(const Snapshot& s);
  // Equal for equal states; compact.
  static std::string Key(const Snapshot& s);
  // Targets still present in the current state.
  int RemainingTargets() const;
  int targetCount() const { return static_cast<int>(_targets.size()); }
  // Whether the level's fail observer would call the current state lost:
  // targets are left and none of them has a receiver group wholly of its
  // colour.
  bool FailObserverSaysLost() const;

  // Every distinct way out of state s.
  std::vector<Edge> Expand(const Snapshot& s);
  // The recorded form of a removal, the camera at (yaw, pitch).
  SolutionTargetRemovalMove MoveOf(const Removal& r, float yaw, float pitch);
  const std::string& TargetName(int target) const;

  // Targets the game removed while the level started, the camera resting at
  // its start view: a level must not allow that.
  const std::vector<std::string>& goneAtStart() const { return _goneAtStart; }
  // Whether no target blends from the start view or one grid step away; when
  // one does, the nearest such quiet view on the grid.
  bool startQuiet() const { return _startQuiet; }
  float startYaw() const { return _startYaw; }
  float startPitch() const { return _startPitch; }
  float quietYaw() const { return _quietYaw; }
  float quietPitch() const { return _quietPitch; }
  long long checks() const { return _checks; }
  // Rays the targets' checks have cast since the level loaded.
  long long rays() const;
  // Views left out because removals made there colour one surface two ways.
  long long ambiguousViews() const { return _ambiguous; }
  float pitchMin() const { return _pitchMin; }
  float pitchMax() const { return _pitchMax; }

 private:
  struct Slot {
    std::shared_ptr<engine::Material> material;
    const char* property;
    int object;
  };
  struct Candidate {
    float yaw, pitch;
  };
  struct CacheEntry {
    std::vector<int> deps;            // objects the rays hit, and the target itself
    std::vector<uint8_t> depActive;   // their activeInHierarchy then
    std::vector<float> depColors;     // their colour slots then, in order
    std::vector<int> inactiveThen;    // objects inactive in hierarchy then
    std::vector<Candidate> candidates;
  };

  void Snap(float yaw, float pitch);
  void FindQuietStart();
  bool Present(int target) const;
  void CandidatesOf(const std::vector<int>& targets, std::vector<std::vector<Candidate>>& out);
  bool Valid(const CacheEntry& e) const;
  void Remember(int target, const std::vector<engine::GameObject*>& hits, std::vector<Candidate> candidates);
  std::vector<Removal> PlayOut(float yaw, float pitch, bool& ambiguous);

  std::unique_ptr<engine::Runtime> _rt;
  std::vector<engine::GameObject*> _objects;
  std::unordered_map<const engine::GameObject*, int> _objectIndex;
  std::vector<RemovalTarget*> _targets;
  std::vector<int> _targetObject;
  std::vector<engine::Renderer*> _renderers;
  std::unordered_map<const engine::Renderer*, int> _rendererIndex;
  std::vector<Slot> _slots;
  std::vector<std::vector<int>> _slotsOfObject;
  std::vector<std::vector<CacheEntry>> _cache;  // per target
  CameraMouseOrbit* _orbit = nullptr;
  SolverOptions _o;
  float _pitchMin = -80, _pitchMax = 80;
  long long _checks = 0;
  long long _ambiguous = 0;
  std::vector<std::string> _goneAtStart;
  bool _startQuiet = true;
  float _startYaw = 0, _startPitch = 0, _quietYaw = 0, _quietPitch = 0;
};
