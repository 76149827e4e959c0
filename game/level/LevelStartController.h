#pragma once
#include "engine/scene/Component.h"

// Starts a level's play: 2.5 s (real time) after the scene's first frame it
// raises OnLevelInitializeDelayFinished.
class LevelStartController : public engine::Component {
  QUINDLE_COMPONENT(LevelStartController)
 public:
  static constexpr float kStartDelay = 2.5f;
  void Start() override;
};
