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

  // A removal's receivers take their new colour over the removal sequence
  // (0.4 s wait, then a colour spread that sets "_Color" after 2 s), so the
  // verdict waits until the colours have settled.
  static constexpr float kVerdictDelay = 2.6f;

 private:
  void JudgeInternal();
  int _verdictGeneration = 0;
  std::vector<engine::Handle<RemovalTarget>> _targets;
  int32_t _targetsLeft = 0;
  bool _subscribed = false;
};
