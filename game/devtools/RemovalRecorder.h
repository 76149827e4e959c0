#pragma once
// RemovalRecorder: listens to the removal and level-complete events while it
// lives and keeps what it saw: each removal as a recorded move (built from the
// live event, with the orbit camera's angles at that moment), the robust hash
// of each removed target, and whether the level completed.
// Main thread only; the events are raised there.
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Event.h"
#include "game/core/ReceiverSet.h"
#include "game/solutions/SolutionTargetRemovalMove.h"

class RemovalTarget;

class RemovalRecorder {
 public:
  RemovalRecorder();
  RemovalRecorder(const RemovalRecorder&) = delete;
  RemovalRecorder& operator=(const RemovalRecorder&) = delete;

  std::vector<SolutionTargetRemovalMove> moves;
  std::unordered_set<std::string> removedHashes;
  bool levelCompleted = false;
  // Game time (seconds) of the last removal; < 0 before the first.
  float lastRemovalTime = -1;

  bool WasRemoved(const std::string& hash) const { return removedHashes.count(hash) > 0; }
  void Clear();

  void HandleRemoval(RemovalTarget* target, ReceiverSet& receivers);
  void HandleLevelComplete();

 private:
  // Declared last: the subscriptions end before the rest goes.
  engine::Subscription _onRemoval, _onLevelComplete;
};
