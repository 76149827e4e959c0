#pragma once
// SceneManagerInternal: the engine's side of the SceneManager, for the
// scene module, and for tests and tools that set up a scene built in code.
// Not for game code.
#include <memory>
#include <vector>
#include <utility>

#include "engine/scene/SceneManager.h"

namespace engine {

struct SceneManagerInternal {
  // Applies a pending load now (the frame's SceneLoad phase does).
  static void ApplyPendingLoad(SceneManager& m) { m.ApplyPendingLoad(); }
  // Replaces the active scene at once with `scene`, also inside a frame;
  // nullptr gives an error line and an empty scene. StartScene is the form
  // for game code.
  static void SetActiveScene(SceneManager& m, std::unique_ptr<Scene> scene) { m.SetActiveScene(std::move(scene)); }
  // Objects and components destroyed this frame wait here until its end.
  static std::vector<std::unique_ptr<GameObject>>& Graveyard(SceneManager& m) { return m.graveyard_; }
  static std::vector<std::unique_ptr<Component>>& ComponentGraveyard(SceneManager& m) { return m.componentGraveyard_; }
  static void FlushDestroyed(SceneManager& m) { m.FlushDestroyed(); }
  // Objects and components that Destroy was called on this frame.
  static std::vector<Object*>& PendingDestroy(SceneManager& m) { return m.pendingDestroy_; }
};

}  // namespace engine
