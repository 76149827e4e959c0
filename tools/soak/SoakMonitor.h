#pragma once
// SoakMonitor: what a long run must give back. Between two scenes the soak
// leaves the game in an empty scene for a moment and takes a census of the
// engine there (live scene objects and components, playing tweens, running
// tasks, handlers on the game's event bus, assets in the cache and assets
// something still holds) with the memory the process holds. What a scene
// leaves behind shows as a census that differs from the first one; after
// warm-up the memory in use (what malloc handed out and did not get back)
// may not grow by more than the allowed amount. The resident size is only
// shown: the allocator keeps freed pages, so it swings by itself.
// Differences are findings, one line each.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

struct SoakCensus {
  size_t objects = 0;
  size_t components = 0;
  int tweens = 0;
  size_t tasks = 0;
  size_t subscriptions = 0;
  size_t assetsCached = 0;
  size_t assetsHeld = 0;
  // The objects kept across scene loads, as "Name(Component+...)" in order.
  // The game keeps a few on purpose (the controller of the last menu or boot
  // scene, the music across a restart); each such set has its own census.
  std::string kept;
  // The held assets by path, to name what changed; not compared itself.
  std::vector<std::string> heldPaths;

  // The counts every census must repeat. The cache only grows until every
  // asset has been asked for once, and cached materials hold their shaders,
  // so the two asset counts are compared after warm-up.
  bool operator==(const SoakCensus& o) const {
    return objects == o.objects && components == o.components && tweens == o.tweens && tasks == o.tasks &&
           subscriptions == o.subscriptions && assetsCached == o.assetsCached && assetsHeld == o.assetsHeld &&
           kept == o.kept;
  }
  // "objects 120 -> 121, tweens 3 -> 4": the fields that differ.
  static std::string Difference(const SoakCensus& was, const SoakCensus& now);
};

// One row of the memory curve.
struct SoakSample {
  double gameTime = 0;
  std::string scene;  // the scene just left
  SoakCensus census;
  int64_t residentBytes = 0;
  bool warm = false;  // taken after warm-up
};

class SoakMonitor {
 public:
  // Memory in use may grow by at most this after warm-up.
  static constexpr int64_t kAllowedGrowthBytes = int64_t{2} * 1024 * 1024;
  // Sets of kept objects the game may show; beyond this, objects pile up in
  // the persistent scene.
  static constexpr size_t kMaxKeptSets = 8;
  // The monitor's own record stays this size however long the run: the
  // latest samples (the memory curve goes to --curve, not into memory), the
  // first findings (a leak on every visit would say so on every visit), and
  // a count of the rest.
  static constexpr size_t kRecentSamples = 64;
  static constexpr size_t kMaxFindings = 100;

  // The census of the runtime as it stands (between frames).
  static SoakCensus Take(engine::Runtime& rt);
  // The process's resident set in bytes (/proc/self/statm); 0 where unknown.
  static int64_t ResidentBytes();

  // Records a census taken in the empty scene after leaving `scene`.
  // `warm`: warm-up is over (every scene was visited once). Returns the
  // finding this census adds, or an empty string.
  std::string Record(const std::string& scene, double gameTime, const SoakCensus& census, int64_t residentBytes,
                     bool warm);

  // Whether Record would find nothing in this census (it records nothing).
  bool Matches(const SoakCensus& census) const;

  // Memory growth since the first warm sample: the highest warm sample less
  // the first one (0 before warm-up has ended).
  int64_t Growth() const;
  // The finding about memory, or an empty string when growth is in bounds.
  std::string MemoryFinding() const;

  // The latest samples, oldest first (at most kRecentSamples).
  const std::deque<SoakSample>& recentSamples() const { return recent_; }
  // The first kMaxFindings findings, and how many there were in all.
  const std::vector<std::string>& findings() const { return findings_; }
  size_t findingCount() const { return findingCount_; }
  size_t visits() const { return visits_; }
  // Resident memory over the warm samples: the first, the highest, the last
  // (0 before warm-up has ended).
  int64_t firstWarmBytes() const { return firstWarm_; }
  int64_t highestWarmBytes() const { return highestWarm_; }
  int64_t lastWarmBytes() const { return lastWarm_; }

 private:
  struct Baseline {
    SoakCensus census;
    bool cacheKnown = false;  // assetsCached compared once a warm census set it
  };
  void Found(const std::string& finding);

  std::map<std::string, Baseline> baselines_;  // by SoakCensus::kept, at most kMaxKeptSets
  std::deque<SoakSample> recent_;
  size_t visits_ = 0;
  bool anyWarm_ = false;
  int64_t firstWarm_ = 0, highestWarm_ = 0, lastWarm_ = 0;
  std::vector<std::string> findings_;
  size_t findingCount_ = 0;
};
