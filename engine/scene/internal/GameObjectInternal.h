#pragma once
// GameObjectInternal: the engine's side of a GameObject, for the scene
// module (activation, moves between scenes, destruction) and the modules
// that must know an object is going. Not for game code.
#include <memory>
#include <vector>
#include <utility>

#include "engine/scene/GameObject.h"

namespace engine {

struct GameObjectInternal {
  // Takes `c` as its component (the loader's AddComponent, by type name).
  static void AddComponent(GameObject& go, std::unique_ptr<Component> c) { go.AddOwnedComponent(std::move(c)); }
  // Every component, in the order added, destroyed ones included until the
  // end of the frame.
  static const std::vector<std::unique_ptr<Component>>& Components(const GameObject& go) { return go.components_; }
  static void UpdateActiveInHierarchy(GameObject& go, bool wasActive) { go.UpdateActiveInHierarchy(wasActive); }
  // Into `scene`'s lists, children with it.
  static void MoveToScene(GameObject& go, Scene* scene) { go.MoveToScene(scene); }
  // The active flag set by a scene file, before anything is awoken.
  static void SetActiveSilently(GameObject& go, bool value) { go.activeSelf_ = value; }
  static void RecomputeActive(GameObject& go) { go.RecomputeActive(); }
  static void MarkSubtreeActive(GameObject& go) { go.MarkSubtreeActive(); }
  static void ActivateComponents(GameObject& go) { go.ActivateComponents(); }
  // OnDisable/OnDestroy now, children first; the memory goes at the end of
  // the frame.
  static void DestroyNow(GameObject& go) { go.DestroyNow(); }
  static void RemoveDestroyedComponents(GameObject& go, std::vector<std::unique_ptr<Component>>& graveyard) {
    go.RemoveDestroyedComponents(graveyard);
  }
  // Asked to go at the end of the frame.
  static bool& PendingDestroy(GameObject& go) { return go.pendingDestroy_; }
  // Its OnDestroy calls have run (or are running): it is going.
  static bool Destroyed(const GameObject& go) { return go.destroyed_; }
  // Its places in its scene's object and root lists (Scene.h).
  static size_t& ObjectSlot(GameObject& go) { return go.objectSlot_; }
  static size_t& RootSlot(GameObject& go) { return go.rootSlot_; }
  // Set once a component started a frame task on it.
  static bool& RanTasks(GameObject& go) { return go.ranTasks_; }
};

}  // namespace engine
