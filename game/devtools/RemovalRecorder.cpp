/*
 * Subscribes in the constructor and lets the two handlers fill the public record as events arrive.
 * Clear empties that record but leaves the subscriptions running.
 */
#include "game/devtools/RemovalRecorder.h"

#include "engine/core/Time.h"
#include "game/core/GameEvents.h"
#include "game/devtools/OrbitSnap.h"

RemovalRecorder::RemovalRecorder()
    : _onRemoval(GameEvents::OnRemovalTargetRemoveTriggered.Listen(this, &RemovalRecorder::HandleRemoval)),
      _onLevelComplete(GameEvents::OnLevelCompleteRegistered.Listen(this, &RemovalRecorder::HandleLevelComplete)) {}

void RemovalRecorder::Clear() {
  moves.clear();
  removedHashes.clear();
  levelCompleted = false;
  lastRemovalTime = -1;
}

void RemovalRecorder::HandleRemoval(RemovalTarget* target, ReceiverSet& receivers) {
  if (!target) return;
  moves.emplace_back(target, receivers, OrbitSnap::MainOrbit());
  // Reads the hash from the move just appended, so the order matters.
  removedHashes.insert(moves.back().target.hashText());
  lastRemovalTime = engine::Time::time();
}

void RemovalRecorder::HandleLevelComplete() { levelCompleted = true; }
