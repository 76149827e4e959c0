#pragma once
// Scene: a loaded set of scene objects. The SceneManager (Runtime.h) holds the
// active scene and the persistent scene of objects that survive loads.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, std::string path = "");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  void SetNameInternal(std::string n) { name_ = std::move(n); }
  // The root objects in hierarchy order.
  const std::vector<GameObject*>& rootObjects() const {
    if (rootHoles_) CompactRoots();
    return roots_;
  }

  // Every component of type T in hierarchy order (roots in order, depth
  // first), only on objects active in the hierarchy unless includeInactive.
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive) const {
    for (GameObject* r : rootObjects()) {
      auto found = r->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  template <class T>
  T* FindFirst(bool includeInactive) const {
    for (GameObject* r : rootObjects())
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  GameObject* FindObject(const std::string& nameOrPath) const;

  // Internal. Taking an object or a component out of the scene's lists is one
  // store, whatever the scene's size: each knows its place (its slots), its
  // entry turns nullptr, and the lists close up at the end of the frame
  // (CompactInternal) or, for the roots, at their next read. The orders
  // stay those of creation and of the hierarchy.
  GameObject* AdoptObjectInternal(std::unique_ptr<GameObject> go);
  std::unique_ptr<GameObject> ReleaseObjectInternal(GameObject* go);
  void AddRootInternal(GameObject* go, int index = -1);
  void RemoveRootInternal(GameObject* go);
  void RegisterComponentInternal(Component* c);
  void UnregisterComponentInternal(Component* c);
  // Components in creation order; destroyed entries are nullptr until compacted.
  std::vector<Component*>& componentsInternal() { return components_; }
  // The same, only those whose type has an Update / a LateUpdate.
  std::vector<Component*>& updatersInternal() { return updaters_; }
  std::vector<Component*>& lateUpdatersInternal() { return lateUpdaters_; }
  // Set when a component of this scene may be waiting for its Start; the
  // frame loop clears it once a pass over the scene starts nothing.
  bool startsWaitingInternal = false;
  void CompactInternal();
  // While set (a load in progress), new components wait with Awake/OnEnable
  // until the loader calls ActivateLoadedInternal.
  bool suspendLifecycleInternal = false;
  void ActivateLoadedInternal();
  // Awakes and enables a freshly built subtree in hierarchy order.
  static void ActivateSubtreeInternal(GameObject* root);
  // Destroys every object (OnDisable/OnDestroy), for unloading.
  void DestroyAllInternal();
  // Objects in creation order; destroyed entries are nullptr until compacted.
  std::vector<std::unique_ptr<GameObject>>& objectsInternal() { return objects_; }
  // The ids the scene file gave its objects, by instance id, so that a saved
  // scene writes them again (SceneWriter.h).
  std::unordered_map<uint64_t, std::string> fileIdsInternal;
  // Destroyed objects when no runtime is current (freed by DestroyAllInternal).
  std::vector<std::unique_ptr<GameObject>> localGraveyardInternal;

 private:
  std::string name_;
  std::string path_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  void CompactRoots() const;
  mutable std::vector<GameObject*> roots_;
  mutable size_t rootHoles_ = 0;
  size_t objectHoles_ = 0;
  std::vector<Component*> components_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  size_t componentHoles_ = 0;  // nullptr entries over the three lists
};

}  // namespace engine
