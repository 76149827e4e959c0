#include "game/level/LevelStartController.h"

#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/core/GameEvents.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelStartController)

void LevelStartController::Start() {
  // Linked: a level left within the delay must not start the next one early.
  Tweens::DelayedCall(kStartDelay, [] {
    GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
  }).SetLink(this);
}
