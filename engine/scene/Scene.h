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
  const std::vector<GameObject*>& rootObjects() const { return roots_; }

  // Every component of type T in hierarchy order (roots in order, depth
  // first), only on objects active in the hierarchy unless includeInactive.
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive) const {
    for (GameObject* r : roots_) {
      auto found = r->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), found.begin(), found.end());
    }
  }
  template <class T>
  T* FindFirst(bool includeInactive) const {
    for (GameObject* r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  GameObject* FindObject(const std::string& nameOrPath) const;

  // Internal.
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
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
};

}  // namespace engine
