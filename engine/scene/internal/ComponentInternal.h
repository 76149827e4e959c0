#pragma once
// ComponentInternal: the engine's side of a Component, for the scene module
// that runs its lifecycle. Not for game code (Component.h is its face).
#include <cstdint>

#include "engine/scene/Component.h"

namespace engine {

struct ComponentInternal {
  // Which of Awake, OnEnable, Start, OnDestroy have run, and whether it waits
  // for its Start.
  static Component::LifeState& Life(Component& c) { return c.life_; }
  static const Component::LifeState& Life(const Component& c) { return c.life_; }
  // Its places in the scene's lists (Scene.h).
  static Component::SceneSlots& Slots(Component& c) { return c.sceneSlots_; }
  // Set once a frame task was started through it.
  static bool& RanTasks(Component& c) { return c.ranTasks_; }
  // Component::kUpdateCall and kLateUpdateCall, as its class has them.
  static uint8_t FrameCalls(const Component& c) { return c.frameCalls(); }
  static void Attach(Component& c, GameObject* go) { c.gameObject_ = go; }
  // Awake (once) and OnEnable as its object's state asks; OnDisable; and
  // OnDisable then OnDestroy, ending its handles.
  static void Activate(Component& c) { c.ActivateNow(); }
  static void Deactivate(Component& c) { c.DeactivateNow(); }
  static void Destroy(Component& c) { c.DestroyNow(); }
};

}  // namespace engine
