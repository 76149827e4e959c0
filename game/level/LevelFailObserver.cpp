#include "game/level/LevelFailObserver.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelFailObserver)

void LevelFailObserver::Start() {
  _targets.clear();
  for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>()) _targets.emplace_back(t);
  _targetsLeft = static_cast<int32_t>(_targets.size());
  for (auto& t : _targets) {
    if (t->receiverGroups.empty()) {
      Log::Warning(t->gameObject()->name() + " does not have any receivers. Not checking for level failed state.");
      return;
    }
  }
  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &LevelFailObserver::HandleObjectRemoved);
  _subscribed = true;
}

void LevelFailObserver::OnDestroy() {
  if (_subscribed)
    GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &LevelFailObserver::HandleObjectRemoved);
}

float LevelFailObserver::VerdictDelay(const RemovalTarget* removed) {
  return (removed ? removed->SecondsUntilColoursSettleInternal() : 0.0f) + kVerdictMargin;
}

void LevelFailObserver::HandleObjectRemoved(RemovalTarget* targetRemoved, ReceiverSet&) {
  _targetsLeft -= 1;
  if (_targetsLeft < 1) return;
  // Judged once the colours of this removal, and of any earlier one still
  // landing, have settled; a later removal replaces the pending verdict.
  const double now = Time::unscaledTimeAsDouble();
  _verdictDue = std::max(_verdictDue, now + VerdictDelay(targetRemoved));
  int generation = ++_verdictGeneration;
  Handle<LevelFailObserver> self(this);
  Tweens::DelayedCall(static_cast<float>(_verdictDue - now), [self, generation] {
    if (self && self->_verdictGeneration == generation) self->JudgeInternal();
  }).SetLink(self);
}

void LevelFailObserver::JudgeInternal() {
  if (_targetsLeft < 1) return;
  // Targets that never prepared (bad content) are inactive from the start:
  // with only those left the level is over, not failed.
  bool anyLeft = false;
  for (auto& h : _targets) {
    RemovalTarget* t = h.Get();
    if (!t || !t->IsActive()) continue;
    anyLeft = true;
    if (t->HasPossibleReceivers()) return;
  }
  if (anyLeft) Log::Info("LevelFailed");
}
