#pragma once
// GameObject: a named scene object with its own active flag, a layer, one
// Transform and any number of components. Owned by its Scene; referred to by
// Handle<GameObject>. Lifecycle rules: see Component.h.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  // Creates an object at the root of `scene` (the active scene when nullptr).
  static GameObject* Create(const std::string& name = "GameObject", Scene* scene = nullptr);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  int layer() const { return layer_; }
  void SetLayer(int layer);

  // Objects made at run time for the engine's own use (a mirror's reflection
  // camera) are never written into scene files; see SceneWriter.
  bool dontSave = false;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddOwnedComponent(std::move(c));
    return raw;
  }
  // By the type name of the scene files; nullptr when unknown.
  Component* AddComponentByName(const std::string& typeName);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->life_.destroyed)
        if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->life_.destroyed)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Searches this object, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children())
      if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Searches this object, then its parents.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
      GameObject* go = t->gameObject();
      if (!includeInactive && !go->activeInHierarchy_) continue;
      if (T* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
  }

  // Destroys at the end of the frame (children and components with it).
  static void Destroy(Object* obj);
  // Runs OnDisable/OnDestroy now; the memory goes at the end of the frame.
  static void DestroyImmediate(Object* obj);
  // Keeps a root object (and its subtree) alive across scene loads by moving
  // it into the persistent scene. A non-root object: its root is moved.
  static void DontDestroyOnLoad(GameObject* go);
  // The first active object with this name (or path "A/B") in the loaded scenes.
  static GameObject* Find(const std::string& nameOrPath);

  // Made by Create (and the scene loader), owned by its scene.
  GameObject(const std::string& name, Scene* scene);
  ~GameObject() override;

 private:
  // The engine's side: engine/scene/internal/GameObjectInternal.h.
  friend struct GameObjectInternal;
  void AddOwnedComponent(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool wasActive);
  void MoveToScene(Scene* scene);
  void RecomputeActive();
  // Activation in two passes: the subtree's flags, then its components'
  // Awake/OnEnable, parents before children.
  void MarkSubtreeActive();
  void ActivateComponents();
  void DestroyNow();
  void RemoveDestroyedComponents(std::vector<std::unique_ptr<Component>>& graveyard);
  bool pendingDestroy_ = false;
  bool destroyed_ = false;
  // Where the object stands in its scene's object list and, when it is a
  // root, in its root list (Scene.h); Component::kNoSlot when not there.
  size_t objectSlot_ = Component::kNoSlot;
  size_t rootSlot_ = Component::kNoSlot;
  // Set once a component started a frame task on it (Component.h).
  bool ranTasks_ = false;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (!c->life_.destroyed)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (Transform* c : transform_->children()) c->gameObject()->CollectInChildren<T>(out, includeInactive);
  }
  void PropagateActivation(bool nowActive);

  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  int layer_ = 0;
};

// ---- field slots that need GameObject -------------------------------------

template <class T>
GameObject* HandleRefSlot<T>::GetObject() const {
  T* p = h_.Get();
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) return p;
  else return p->gameObject();
}

template <class T>
bool HandleRefSlot<T>::SetFromObject(GameObject* go) {
  if (!go) {
    h_.Reset();
    return true;
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    h_ = Handle<T>(go);
    return true;
  } else if constexpr (std::is_same_v<T, Transform>) {
    h_ = Handle<T>(go->transform());
    return true;
  } else {
    T* c = go->GetComponent<T>();
    if (!c) return false;
    h_ = Handle<T>(c);
    return true;
  }
}

}  // namespace engine
