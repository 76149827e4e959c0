#pragma once
// SceneInternal: the engine's side of a Scene, for the scene module, the
// frame loop and the tools that look inside. Not for game code.
//
// Taking an object or a component out of the scene's lists is one store,
// whatever the scene's size: each knows its place (its slots), its entry
// turns nullptr, and the lists close up at the end of the frame (Compact) or,
// for the roots, at their next read. The orders stay those of creation and
// of the hierarchy.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

#include "engine/scene/Scene.h"

namespace engine {

struct SceneInternal {
  static void SetName(Scene& s, std::string name) { s.name_ = std::move(name); }
  static GameObject* AdoptObject(Scene& s, std::unique_ptr<GameObject> go) { return s.AdoptObject(std::move(go)); }
  static std::unique_ptr<GameObject> ReleaseObject(Scene& s, GameObject* go) { return s.ReleaseObject(go); }
  static void AddRoot(Scene& s, GameObject* go, int index = -1) { s.AddRoot(go, index); }
  static void RemoveRoot(Scene& s, GameObject* go) { s.RemoveRoot(go); }
  static void RegisterComponent(Scene& s, Component* c) { s.RegisterComponent(c); }
  static void UnregisterComponent(Scene& s, Component* c) { s.UnregisterComponent(c); }
  // Components in creation order; destroyed entries are nullptr until compacted.
  static std::vector<Component*>& Components(Scene& s) { return s.components_; }
  // The same, only those whose type has an Update / a LateUpdate.
  static std::vector<Component*>& Updaters(Scene& s) { return s.updaters_; }
  static std::vector<Component*>& LateUpdaters(Scene& s) { return s.lateUpdaters_; }
  // Set when a component of the scene may be waiting for its Start; the
  // frame loop clears it once a pass over the scene starts nothing.
  static bool& StartsWaiting(Scene& s) { return s.startsWaiting_; }
  static void Compact(Scene& s) { s.Compact(); }
  // While set (a load in progress), new components wait with Awake/OnEnable
  // until the loader calls ActivateLoaded.
  static bool& SuspendLifecycle(Scene& s) { return s.suspendLifecycle_; }
  static void ActivateLoaded(Scene& s) { s.ActivateLoaded(); }
  // Awakes and enables a freshly built subtree in hierarchy order.
  static void ActivateSubtree(GameObject* root) { Scene::ActivateSubtree(root); }
  // Destroys every object (OnDisable/OnDestroy), for unloading.
  static void DestroyAll(Scene& s) { s.DestroyAll(); }
  // Objects in creation order; destroyed entries are nullptr until compacted.
  static std::vector<std::unique_ptr<GameObject>>& Objects(Scene& s) { return s.objects_; }
  // The ids the scene file gave its objects, by instance id, so that a saved
  // scene writes them again (SceneWriter.h).
  static std::unordered_map<uint64_t, std::string>& FileIds(Scene& s) { return s.fileIds_; }
  static const std::unordered_map<uint64_t, std::string>& FileIds(const Scene& s) { return s.fileIds_; }
  // Destroyed objects when no runtime is current (freed by DestroyAll).
  static std::vector<std::unique_ptr<GameObject>>& LocalGraveyard(Scene& s) { return s.localGraveyard_; }
};

}  // namespace engine
