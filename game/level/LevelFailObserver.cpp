#include "game/level/LevelFailObserver.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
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
  if (_subscribed) GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &LevelFailObserver::HandleObjectRemoved);
}

void LevelFailObserver::HandleObjectRemoved(RemovalTarget*, ReceiverSet&) {
  _targetsLeft -= 1;
  if (_targetsLeft < 1) return;
  // Judged once the colours have settled; a later removal replaces the
  // pending verdict.
  int generation = ++_verdictGeneration;
  Handle<LevelFailObserver> self(this);
  Tweens::DelayedCall(kVerdictDelay, [self, generation] {
    if (self && self->_verdictGeneration == generation) self->JudgeInternal();
  });
}

void LevelFailObserver::JudgeInternal() {
  if (_targetsLeft < 1) return;
  for (auto& h : _targets) {
    RemovalTarget* t = h.Get();
    if (t && t->IsActive() && t->HasPossibleReceivers()) return;
  }
  Log::Info("LevelFailed");
}
