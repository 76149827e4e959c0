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

 private:
  // The engine's side: engine/scene/internal/SceneInternal.h, which says
  // what each of these is for.
  friend struct SceneInternal;
  GameObject* AdoptObject(std::unique_ptr<GameObject> go);
  std::unique_ptr<GameObject> ReleaseObject(GameObject* go);
  void AddRoot(GameObject* go, int index = -1);
  void RemoveRoot(GameObject* go);
  void RegisterComponent(Component* c);
  void UnregisterComponent(Component* c);
  void Compact();
  void ActivateLoaded();
  static void ActivateSubtree(GameObject* root);
  void DestroyAll();
  bool startsWaiting_ = false;
  bool suspendLifecycle_ = false;
  std::unordered_map<uint64_t, std::string> fileIds_;
  std::vector<std::unique_ptr<GameObject>> localGraveyard_;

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
