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
// Checks are remembered with what decided them, per target and view, and a
// target's regions with the objects its checks met: a later state takes them
// while those objects are as active as then and blend with the target, or
// not, as then, and no object inactive then has come back. Most views of a
// state are told so, without a ray.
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
  // Of those, the ones answered from an earlier state's check of the same view.
  long long checksKnown() const { return _knownUsed; }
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
  // Objects in or out: one bit each, set for an object inactive in hierarchy.
  using OffSet = std::vector<uint64_t>;
  // A target's views, remembered with what decided them: the objects its
  // rays met there (and the target itself), whether each was active and
  // blended with the target then, and the objects that were off. Only
  // objects turning off and colours change between states, and a ray meets
  // what it met then while the object it met is still on and none that was
  // off is on again; so while all of that holds, every check gives what it
  // gave and the views are the same.
  struct CacheEntry {
    std::vector<int> deps;
    std::vector<uint8_t> depActive, depBlends;
    OffSet offThen;
    std::vector<Candidate> candidates;
  };
  // One target's check from one view, kept with what decided it so that a
  // later state takes the verdict without casting rays: for a blending view
  // every surface met; for a failing one the point that failed (or each
  // hidden point, when too many were). It holds while those objects stay
  // on, those whose colour counts still blend with the target or not as
  // they did, and nothing that was off is on again.
  // Views share them: each is kept once and asked once per state.
  struct KnownCheck {
    int target = 0;
    OffSet offThen;
    bool blended = false;
    struct Met {
      int object;
      bool blends, colourMatters;
    };
    std::vector<Met> met;
  };

  void Snap(float yaw, float pitch);
  void FindQuietStart();
  bool Present(int target) const;
  bool Off(int object) const { return (_off[static_cast<size_t>(object) / 64] >> (object % 64)) & 1; }
  bool NothingBack(const OffSet& offThen) const;
  // Whether the object's renderer blends with the target's material now
  // (kept per state: TakeOff forgets).
  bool BlendsWith(int target, int object);
  void TakeOff();
  // The target's check from the view (yaw, pitch), told by an earlier
  // state's when that one still holds; the objects that decided it go to
  // `hits`. `cell` is the view's place on the grid, or -1 off the grid.
  bool BlendsFrom(int target, int cell, float yaw, float pitch, std::vector<engine::GameObject*>& hits);
  bool Holds(int known);
  void CandidatesOf(const std::vector<int>& targets, std::vector<std::vector<Candidate>>& out);
  bool Valid(int target, const CacheEntry& e);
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
  std::vector<engine::Renderer*> _rendererOfObject;
  std::vector<std::vector<CacheEntry>> _cache;  // per target
  // Per target: the checks of each grid view (by cell) and of views off
  // the grid (by yaw and pitch), newest last.
  struct Known {
    std::vector<std::vector<int>> grid;
    std::unordered_map<uint64_t, std::vector<int>> other;
  };
  std::vector<Known> _known;
  std::vector<KnownCheck> _checksKept;  // the Known lists' entries point here
  std::unordered_map<std::string, int> _checkIndex;
  // Per kept check: whether it holds in this state, asked when the stamp is the state's.
  std::vector<uint32_t> _holdsStamp;
  std::vector<uint8_t> _holds;
  uint32_t _stateStamp = 0;
  OffSet _off;                     // now (TakeOff)
  std::vector<int8_t> _blendsNow;  // per target and object: -1 not asked yet in this state
  long long _knownUsed = 0;
  // The view CandidatesOf last asked for, and whether the camera is there.
  float _viewYaw = 0, _viewPitch = 0;
  bool _snapped = false;
  CameraMouseOrbit* _orbit = nullptr;
  SolverOptions _o;
  float _pitchMin = -80, _pitchMax = 80;
  long long _checks = 0;
  long long _ambiguous = 0;
  std::vector<std::string> _goneAtStart;
  bool _startQuiet = true;
  float _startYaw = 0, _startPitch = 0, _quietYaw = 0, _quietPitch = 0;
};
