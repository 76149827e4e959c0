#pragma once
// LevelFailObserver: logs "LevelFailed" when targets remain but none of them
// can still be removed. Reports nothing else.
#include <vector>

#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"

class RemovalTarget;

class LevelFailObserver : public engine::Component {
  QUINDLE_COMPONENT(LevelFailObserver)
 public:
  void Start() override;
  void OnDestroy() override;
  void HandleObjectRemoved(RemovalTarget* targetRemoved, ReceiverSet& receivers);
  int32_t targetsLeft() const { return _targetsLeft; }

 private:
  std::vector<engine::Handle<RemovalTarget>> _targets;
  int32_t _targetsLeft = 0;
  bool _subscribed = false;
};
