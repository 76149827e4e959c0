#pragma once
// BlendCheck: the rule of the game, apart from any scene. Given a still view
// (a camera snapshot), the points of a target (its mesh vertices placed in
// the world) and something that casts rays, it says whether the target lies
// wholly in front of surfaces of its own colour, and why not when it does
// not: which points were hidden behind another object, which fell outside
// the view, which saw a wrong colour.
//
// RemovalTarget runs one per check and acts on the verdict (removal, the
// partial-blend feedback); the level solver and the debug view read the same
// verdict. Nothing here touches the scene: the ray service answers for the
// world, so the rule can be tested on a room of a few planes.
//
// A check is two passes over the points. The first walks every
// `vertexTraversalStep`-th point, skips points the vertex mask paints out,
// and stops at the first that fails. The second walks every
// `partialStepMultiplier`-th of those, never stops and ignores the mask; its
// matches make the partial blend. Hidden points are counted over both passes
// (a point both visit counts twice) against the whole vertex count, and up to
// `occlusionThreshold` of them are tolerated.
//
// Main thread only (the ray service is the physics world's). Buffers are kept
// from check to check, so a check allocates nothing once they have grown.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"

namespace engine {
class GameObject;
class Renderer;
}  // namespace engine

class BlendCheck {
 public:
  // What one ray met, as the rule sees it. The ray service describes each
  // surface once per check.
  struct Surface {
    engine::Renderer* renderer = nullptr;  // null: nothing drawn there (fails the point)
    engine::GameObject* object = nullptr;  // the object hit, when the service knows it
    bool blends = false;                   // the target's colour (or its screen texture)
    bool ownPart = false;                  // the target, one of its parts, or what it is part of
  };

  struct Hit {
    float distance = 0;          // world units from the ray origin
    engine::Vector3 point{0};    // world position
    std::uintptr_t surface = 0;  // the service's name for what was hit (0: unknown)
  };

  // Casts rays against the world and tells what they hit.
  class Rays {
   public:
    virtual ~Rays() = default;
    // hits[k]: the nearest hit of the ray from origins[k] along the unit
    // vector directions[k], unlimited in length; none when it hits nothing.
    virtual void Cast(const std::vector<engine::Vector3>& origins, const std::vector<engine::Vector3>& directions,
                      std::vector<std::optional<Hit>>& hits) = 0;
    virtual Surface Describe(std::uintptr_t surface) = 0;
  };

  // A target part's points: mesh vertices, the matrix that places them, and
  // the vertex mask (a point whose colour has green set is left out of the
  // first pass; null: no mask). The vectors must outlive the check.
  struct Points {
    engine::Matrix4x4 toWorld{1.0f};
    const std::vector<engine::Vector3>* vertices = nullptr;
    const std::vector<engine::Color32>* mask = nullptr;
    // Optional (FirstTwins of the vertices): a vertex whose position an
    // earlier vertex already has shares that vertex's ray instead of casting
    // its own. Meshes repeat positions where faces meet (a cube's 24
    // vertices sit on 8 corners, a sphere's poles and seam repeat), and the
    // same point gives the same ray and hit, so the verdict is the same.
    const std::vector<int>* twins = nullptr;
  };
  // For each vertex, the index of the first vertex with exactly its position
  // (its own index when it is the first).
  static std::vector<int> FirstTwins(const std::vector<engine::Vector3>& vertices);

  struct Settings {
    int vertexTraversalStep = 1;
    float occlusionThreshold = 0.05f;  // share of the vertex count that may be hidden
    int partialStepMultiplier = 10;
    engine::Rect viewport{0, 0, 1, 1};  // viewport area that counts as in view
    // Also look at the first-pass points that an early stop left unvisited,
    // for a full picture of the view. Their outcomes are recorded only: the
    // verdict stays what the rule says.
    bool everyPoint = false;
    // Only the verdict: the second pass's points, spread over the target,
    // go first, a packet at a time, and the check ends at the first that
    // fails the rule. A verdict that blends is the same as without; one
    // that does not may lack the first pass, the partial blend and its
    // receivers.
    // For tools that ask the rule over many views (the level solver).
    bool verdictOnly = false;
  };

  enum class Outcome : uint8_t {
    Match,      // the target's colour directly behind the point
    Mismatch,   // another colour directly behind it
    Occluded,   // something other than the target lies in front of it
    OutOfView,  // outside the viewport
    NoHit,      // the ray met nothing
    NoSurface,  // the ray met a collider with nothing drawn
    OwnPart,    // the ray met the target itself: neither counts nor fails
  };

  struct Sample {
    uint8_t part = 0;      // 0 the target, 1 its secondary object
    bool decisive = true;  // false: looked at only for the picture (everyPoint)
    Outcome outcome = Outcome::NoHit;
    int index = 0;                 // vertex index
    engine::Vector3 point{0};      // world position of the vertex
    engine::Vector3 rayOrigin{0};  // on the near plane; the camera position for a point out of view
    engine::Vector3 end{0};        // the hit point; along the ray for no hit; the point itself out of view
    int surface = -1;              // what the ray met: an index into the verdict's surfaces; -1 for nothing
  };

  // How one part fared (the Part's five flags and two counters).
  struct PartResult {
    bool fully = true, partially = false;
    bool outOfView = false, noHit = false, noSurface = false, occlusionExceeded = false, mismatch = false;
    int occluded = 0, matches = 0, vertexCount = 0;
  };

  enum class Kind : uint8_t {
    Blended,    // removable from this view
    Partly,     // some points see their colour, others fail
    Occluded,   // too many points hidden behind other objects
    OutOfView,  // some point lies outside the view
    Unblended,  // no point sees its colour
  };

  struct Verdict {
    bool blended = false;  // the target (and its secondary object) fully blend
    bool partly = false;   // some second-pass point of the target sees its colour
    PartResult parts[2];
    int partCount = 0;
    // Every point looked at, once each, in the order the passes reached them.
    std::vector<Sample> samples;
    // Every surface a ray met, in the order first met.
    std::vector<Surface> surfaces;
    // The surfaces of the target's colour, in the order first met: the
    // receivers before the removal extends them to linked neighbours.
    std::vector<engine::Renderer*> receivers;

    // The main reason, for feedback: out of view wins over hidden points,
    // hidden points over a wrong colour.
    Kind kind() const;
    int Count(Outcome o) const;
  };

  // Checks the target's points from `view`; when they fully blend and there
  // is a secondary object with points, its points are checked the same way
  // and must fully blend too. The verdict lives until the next Run.
  const Verdict& Run(const engine::Camera::Snapshot& view, const Points& target, const Points* secondary, Rays& rays,
                     const Settings& settings);
  const Verdict& verdict() const { return verdict_; }
  // Rays cast by every Run so far.
  long long raysCast() const { return raysCast_; }
  // Forgets the last verdict: an empty one that does not blend.
  void Clear() { verdict_ = Verdict{}; }

 private:
  struct Slot {
    uint32_t stamp = 0;     // prepared in this part's pass when equal to the current stamp
    uint32_t recorded = 0;  // already in the verdict's samples
    int twin = -1;          // when prepared: the earlier slot whose ray this one shares, or -1
    bool inView = false;
    engine::Vector3 point{0};
    engine::Ray ray;
    std::optional<Hit> hit;
  };

  PartResult CheckBackgroundBlending(const Points& points, int part);
  bool Prepare(int i);
  // The prepared slot whose point, ray and hit stand for vertex i.
  const Slot& Ray(int i) const {
    const Slot& s = slots_[static_cast<size_t>(i)];
    return s.twin >= 0 ? slots_[static_cast<size_t>(s.twin)] : s;
  }
  void CastPending();
  Outcome Classify(int i, bool noteReceivers = true);
  // Verdict only: whether a second-pass point fails, cast a packet at a time.
  bool ProbeFails(int n, int step2);
  void Record(int i, Outcome o, bool decisive);
  const Surface& SurfaceOf(std::uintptr_t key);
  void NoteReceiver(const Surface& s);

  // Per run.
  const engine::Camera::Snapshot* view_ = nullptr;
  Rays* rays_ = nullptr;
  Settings settings_;
  Verdict verdict_;
  std::vector<std::uintptr_t> surfaceKeys_;  // parallel to verdict_.surfaces
  std::vector<bool> surfaceReceived_;        // parallel too: already in receivers
  bool decisive_ = true;
  // Per part.
  const Points* points_ = nullptr;
  int part_ = 0;
  uint32_t stamp_ = 0;
  std::vector<Slot> slots_;
  std::vector<engine::Vector3> origins_, directions_;
  std::vector<int> pending_;
  std::vector<std::optional<Hit>> hits_;
  long long raysCast_ = 0;
};
