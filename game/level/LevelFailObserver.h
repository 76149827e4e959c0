#pragma once
// LevelFailObserver: logs "LevelFailed" once the level is stuck: some targets
// are left, and no wall arrangement lets any of them go any more. Reports nothing else.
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
  // (for a default target: a 0.4 s wait, then a colour spread that sets
  // "_Color" after 2 s), so the verdict waits until the removed target's
  // colours have settled, and this margin more.
  static constexpr float kVerdictMargin = 0.2f;
  // Seconds from the removal of `removed` to its verdict.
  static float VerdictDelay(const RemovalTarget* removed);

 private:
  void JudgeInternal();
  int _verdictGeneration = 0;
  double _verdictDue = 0;  // unscaled time of the pending verdict
  std::vector<engine::Handle<RemovalTarget>> _targets;
  int32_t _targetsLeft = 0;
  bool _subscribed = false;
};
