/*
 * Watches a long run of the game for things that pile up from one scene to the next. Take counts
 * what the engine holds at one moment, and Record compares that census with a baseline stored for
 * the same set of kept objects, returning a line of text when they differ. The cache figures join
 * the comparison only once a warm visit has fixed them, so the caller's `warm` flag decides when
 * they begin to count. Resident memory is followed separately: warm visits feed Growth, and
 * MemoryFinding judges it against a fixed allowance.
 */
#include "tools/soak/SoakMonitor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/core/internal/TweenService.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "engine/scene/internal/SceneInternal.h"

using namespace engine;

namespace {

// Handlers on every event of the game's bus. A listener that forgets to
// unsubscribe and outlives its scene shows here.
size_t BusHandlers() {
  // The events are listed by hand, so a new event on the bus goes unnoticed by the census until
  // its size is added to this sum.
  return GameEvents::OnRemovalTargetRemoveTriggered.size() + GameEvents::OnRemovalTargetRemoveTriggeredNoParams.size() +
         GameEvents::OnLevelCompleteRegistered.size() + GameEvents::OnLevelCompleteAnimationFinished.size() +
         GameEvents::OnLevelOpenTriggered.size() + GameEvents::OnLevelInitializeDelayFinished.size() +
         GameEvents::OnLevelRestartTriggered.size() + GameEvents::OnLevelExitManuallyTriggered.size() +
         GameEvents::OnQuoteAppearStarted.size() + GameEvents::OnQuoteLetterAppeared.size() +
         GameEvents::OnQuoteLetterDisappeared.size() + GameEvents::OnQuoteReadAndDismissed.size() +
         GameEvents::OnQuoteSolveRegistered.size() + GameEvents::OnQuoteSolveSnappingFinished.size() +
         GameEvents::OnHintProvided.size() + GameEvents::OnLevelAssembleAnimationStarted.size() +
         GameEvents::OnTutorialStageSolved.size() + GameEvents::OnTutorialInstructionsDismissed.size() +
         GameEvents::OnQuoteTweenOutFinished().size();
}

// Divides by 1024 twice and keeps two decimals: 1572864 bytes reads "1.50 MiB".
std::string Mib(int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

}  // namespace

// Lists just the figures that changed, as in "tweens 0 -> 2, tasks 1 -> 3", then the asset paths
// that came or went. Paths can differ while the counts agree, when one asset took another's place,
// so they are compared on their own.
std::string SoakCensus::Difference(const SoakCensus& was, const SoakCensus& now) {
  std::string out;
  auto field = [&](const char* name, auto a, auto b) {
    if (a == b) return;
    if (!out.empty()) out += ", ";
    out += std::string(name) + " " + std::to_string(a) + " -> " + std::to_string(b);
  };
  field("objects", was.objects, now.objects);
  field("components", was.components, now.components);
  field("tweens", was.tweens, now.tweens);
  field("tasks", was.tasks, now.tasks);
  field("subscriptions", was.subscriptions, now.subscriptions);
  field("assets cached", was.assetsCached, now.assetsCached);
  field("assets held", was.assetsHeld, now.assetsHeld);
  // Name the assets that are held now and were not, and the reverse.
  std::string more, fewer;
  for (const std::string& p : now.heldPaths)
    if (std::find(was.heldPaths.begin(), was.heldPaths.end(), p) == was.heldPaths.end())
      more += (more.empty() ? "" : ", ") + p;
  for (const std::string& p : was.heldPaths)
    if (std::find(now.heldPaths.begin(), now.heldPaths.end(), p) == now.heldPaths.end())
      fewer += (fewer.empty() ? "" : ", ") + p;
  if (!more.empty()) out += " (now held: " + more + ")";
  if (!fewer.empty()) out += " (no longer held: " + fewer + ")";
  return out;
}

SoakCensus SoakMonitor::Take(Runtime& rt) {
  SoakCensus c;
  rt.scenes().ForEachScene([&](Scene& s) {
    // Entries that are null or no longer alive are skipped, so an object already destroyed but
    // still in the list does not count as a leak.
    for (const auto& go : SceneInternal::Objects(s))
      if (go && go->IsAlive()) ++c.objects;
    for (Component* comp : SceneInternal::Components(s))
      if (comp && comp->IsAlive()) ++c.components;
  });
  if (TweenService* tweens = TweenService::Current()) c.tweens = tweens->ActiveCount();
  c.tasks = rt.tasks().RunningCount();
  c.subscriptions = BusHandlers();
  c.assetsCached = AssetDatabase::Current().CachedCount();
  c.assetsHeld = AssetDatabase::Current().HeldCount();
  c.heldPaths = AssetDatabase::Current().HeldPaths();
  // Describes the kept objects as text such as "A(T+U), B(T)", which Record uses as the key of its
  // baselines. The text follows the order of the lists, so the same objects in another order make
  // a different key.
  if (Scene* kept = rt.scenes().persistentScene())
    for (const auto& go : SceneInternal::Objects(*kept)) {
      if (!go || !go->IsAlive()) continue;
      std::string entry = go->name() + "(";
      bool firstComponent = true;
      for (Component* comp : go->GetComponents<Component>()) {
        if (!firstComponent) entry += "+";
        entry += comp->TypeName();
        firstComponent = false;
      }
      if (!c.kept.empty()) c.kept += ", ";
      c.kept += entry + ")";
    }
  return c;
}

// The first two fields of statm are total and resident size in pages, hence the multiplication:
// 2500 pages of 4096 bytes are 10240000 bytes. Returns 0 when the file can't be read.
int64_t SoakMonitor::ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

std::string SoakMonitor::Record(const std::string& scene, double gameTime, const SoakCensus& census,
                                int64_t residentBytes, bool warm) {
  recent_.push_back({gameTime, scene, census, residentBytes, warm});
  if (recent_.size() > kRecentSamples) recent_.pop_front();
  ++visits_;
  if (warm) {
    // The first warm visit sets both the starting point and the peak; later ones can only raise
    // the peak.
    if (!anyWarm_) firstWarm_ = highestWarm_ = residentBytes;
    anyWarm_ = true;
    highestWarm_ = std::max(highestWarm_, residentBytes);
    lastWarm_ = residentBytes;
  }
  char at[32];
  std::snprintf(at, sizeof at, "%.2f", gameTime);
  auto found = baselines_.find(census.kept);
  if (found == baselines_.end()) {
    // The first census of a kept set becomes its baseline and yields no finding, since there is
    // nothing yet to compare it with.
    if (baselines_.size() < kMaxKeptSets) {
      baselines_.emplace(census.kept, Baseline{census, warm});
      return {};
    }
    // Past the limit the set is not kept as a baseline: sets that keep
    // coming would each take memory.
    std::string finding = "after " + scene + " (game time " + at + ") the objects kept across scenes form their " +
                          std::to_string(baselines_.size() + 1) + "th set: " + census.kept;
    Found(finding);
    return finding;
  }
  auto it = found;
  Baseline& base = it->second;
  SoakCensus expected = base.census;
  if (!base.cacheKnown) {
    // Before warm-up ends the scenes not yet visited add to the cache (and
    // cached materials hold their shaders).
    expected.assetsCached = census.assetsCached;
    // Copying the current cache figures into the expected census makes them compare equal, so
    // objects, tweens, tasks and subscriptions are still checked before warm-up ends. The first
    // warm visit with this set then stores the real figures.
    expected.assetsHeld = census.assetsHeld;
    expected.heldPaths = census.heldPaths;
    if (warm) {
      base.census.assetsCached = census.assetsCached;
      base.census.assetsHeld = census.assetsHeld;
      base.census.heldPaths = census.heldPaths;
      base.cacheKnown = true;
    }
  }
  if (census == expected) return {};
  std::string finding = "after " + scene + " (game time " + at +
                        ") the engine holds what the first census did not: " + SoakCensus::Difference(expected, census);
  Found(finding);
  // The next finding counts from here: a leak once is one line, a leak on
  // every visit one line a visit.
  base.census = census;
  // With 10 subscriptions in the baseline, a census of 12 is reported and becomes the new
  // baseline; another 12 is silent, and 14 is reported again.
  return finding;
}

// Asks whether a census agrees with its baseline without recording a visit or moving the baseline.
// An unknown kept set matches as long as Record would still have room to store it.
bool SoakMonitor::Matches(const SoakCensus& census) const {
  auto it = baselines_.find(census.kept);
  if (it == baselines_.end()) return baselines_.size() < kMaxKeptSets;
  SoakCensus expected = it->second.census;
  if (!it->second.cacheKnown) {
    expected.assetsCached = census.assetsCached;
    expected.assetsHeld = census.assetsHeld;
  }
  return census == expected;
}

void SoakMonitor::Found(const std::string& finding) {
  // Counts on after the stored list is full, so the total stays right while the texts kept are
  // limited.
  ++findingCount_;
  if (findings_.size() < kMaxFindings) findings_.push_back(finding);
}

// Measures from the first warm visit to the peak, not to the latest: 100, 130, 110 gives 30. It is
// 0 before any warm visit and can't be negative.
int64_t SoakMonitor::Growth() const { return anyWarm_ ? highestWarm_ - firstWarm_ : 0; }

std::string SoakMonitor::MemoryFinding() const {
  const int64_t growth = Growth();
  // Growth equal to the allowance already counts as a finding, in line with the "under" in the
  // message.
  if (growth < kAllowedGrowthBytes) return {};
  return "memory in use grew by " + Mib(growth) + " after warm-up (allowed: under " + Mib(kAllowedGrowthBytes) + ")";
}
