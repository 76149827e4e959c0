/*
 * Carries a scene object from construction with its Transform, through switching on and off and
 * moving between scenes, to teardown. An object is active when its own flag is set and its parent,
 * if it has one, is active; a change in that result goes down the subtree, with component
 * callbacks run on the way. Those callbacks may add or destroy things in mid-walk, so the walks
 * use copied lists and test the flags again. Teardown marks objects first and hands their memory
 * to a graveyard, which keeps raw pointers held further up the call stack valid.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/core/internal/ObjectInternal.h"
#include "engine/scene/internal/ComponentInternal.h"
#include "engine/scene/internal/SceneInternal.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "engine/scene/internal/TransformInternal.h"

namespace engine {

// The Transform is attached by hand instead of through AddOwnedComponent, so it is neither
// registered nor activated here; Create registers it once the scene owns the object. It is the
// first entry in components_, which makes it the last one reached by the reverse walk in
// DestroyNow.
GameObject::GameObject(const std::string& name, Scene* scene) : scene_(scene) {
  name_ = name;
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  ComponentInternal::Attach(*t, this);
  t->set_name(name);
  components_.push_back(std::move(t));
}

void GameObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  TransformInternal::NotifyWatchers(*transform_);  // colliders take the layer at their next sync
}

GameObject::~GameObject() {
  // The destructor body runs before components_ frees its elements, so each component is marked
  // while it still exists.
  for (auto& c : components_) ObjectInternal::MarkDestroyed(*c);
}

GameObject* GameObject::Create(const std::string& name, Scene* scene) {
  if (!scene) {
    Runtime* rt = Runtime::Current();
    scene = rt ? rt->scenes().activeScene() : nullptr;
  }
  if (!scene) {
    Log::Error("GameObject.Create: there is no active scene to put \"" + name + "\" in");
    return nullptr;
  }
  auto go = std::make_unique<GameObject>(name, scene);
  GameObject* raw = SceneInternal::AdoptObject(*scene, std::move(go));
  SceneInternal::AddRoot(*scene, raw);
  SceneInternal::RegisterComponent(*scene, raw->transform_);
  return raw;
}

void GameObject::AddOwnedComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  ComponentInternal::Attach(*raw, this);
  raw->set_name(name_);
  if (destroyed_) {
    // Added from an OnDisable/OnDestroy of this object: the pointer stays
    // valid until the end of the frame, but the component never lives.
    Log::Warning("GameObject.AddComponent: " + name_ + " is being destroyed; the " + raw->TypeName() + " is not added");
    // Lookups such as GetComponent skip a component with this flag, yet it is still stored below,
    // so it is freed together with the object.
    ComponentInternal::Life(*raw).destroyed = true;
    ObjectInternal::MarkDestroyed(*raw);
    components_.push_back(std::move(c));
    return;
  }
  components_.push_back(std::move(c));
  // Registration comes before activation, so the scene already knows the component when its
  // callbacks run.
  if (scene_) SceneInternal::RegisterComponent(*scene_, raw);
  ComponentInternal::Activate(*raw);
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
  auto c = ComponentRegistry::Create(typeName);
  if (!c) return nullptr;
  Component* raw = c.get();
  AddOwnedComponent(std::move(c));
  return raw;
}

// Updates the stored flag alone and runs no callbacks. It reads the parent's stored flag, so the
// parent must be up to date first.
void GameObject::RecomputeActive() {
  Transform* p = transform_->parent();
  activeInHierarchy_ = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
}

void GameObject::MarkSubtreeActive() {
  activeInHierarchy_ = true;
  for (Transform* t : transform_->children()) {
    GameObject* child = t->gameObject();
    // A child that is switched off hides everything below it: with A > B (off) > C, marking A
    // leaves both B and C unmarked.
    if (child->activeSelf_ && !child->destroyed_) child->MarkSubtreeActive();
  }
}

void GameObject::ActivateComponents() {
  // Snapshot: a callback may add components.
  std::vector<Component*> snapshot;
  for (auto& c : components_) snapshot.push_back(c.get());
  for (Component* c : snapshot) {
    if (destroyed_ || !activeInHierarchy_) return;  // a callback deactivated or destroyed it
    ComponentInternal::Activate(*c);
  }
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) {
    GameObject* child = t->gameObject();
    // The flags are tested again because a callback may have switched off or destroyed a child
    // since MarkSubtreeActive ran.
    if (child->activeSelf_ && child->activeInHierarchy_ && !child->destroyed_) child->ActivateComponents();
  }
}

void GameObject::PropagateActivation(bool nowActive) {
  // Parents before children both ways (the orders are written down in
  // Component.h); destruction walks the other way, in DestroyNow.
  // An activation marks the whole subtree active first, so that a parent's
  // Awake and OnEnable already see its active children.
  if (nowActive && !activeInHierarchy_) {
    MarkSubtreeActive();
    ActivateComponents();
    return;
  }
  // Set before the callbacks, so a component being disabled already sees its object as inactive.
  activeInHierarchy_ = nowActive;
  if (!nowActive && ranTasks_) {
    if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOfObject(this);
  }
  // Snapshot: a callback may add components.
  std::vector<Component*> snapshot;
  for (auto& c : components_) snapshot.push_back(c.get());
  for (Component* c : snapshot) {
    if (destroyed_) return;
    if (nowActive) ComponentInternal::Activate(*c);
    else ComponentInternal::Deactivate(*c);
  }
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) {
    GameObject* child = t->gameObject();
    if (!child->activeSelf_ || child->destroyed_) continue;
    // A child already in the wanted state is skipped along with its subtree.
    if (child->activeInHierarchy_ != nowActive) child->PropagateActivation(nowActive);
  }
}

// Under an inactive parent this only stores the object's own flag: SetActive(true) gives was =
// false and now = false, so no callback runs until the parent becomes active.
void GameObject::SetActive(bool value) {
  if (destroyed_ || activeSelf_ == value) return;
  bool was = activeInHierarchy_;
  activeSelf_ = value;
  Transform* p = transform_->parent();
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now != was) PropagateActivation(now);
}

// Compares with the state the caller passes in, not the stored flag. If wasActive is true and the
// present parent is inactive, now is false and the subtree is deactivated.
void GameObject::UpdateActiveInHierarchy(bool wasActive) {
  Transform* p = transform_->parent();
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now != wasActive) PropagateActivation(now);
}

void GameObject::MoveToScene(Scene* target) {
  if (target == scene_ || !target) return;
  Scene* old = scene_;
  if (old) {
    // The local owner keeps this object alive between the two scenes. Root lists are left alone
    // here; DontDestroyOnLoad updates them around the call.
    auto owned = SceneInternal::ReleaseObject(*old, this);
    for (auto& c : components_) SceneInternal::UnregisterComponent(*old, c.get());
    scene_ = target;
    if (owned) SceneInternal::AdoptObject(*target, std::move(owned));
  }
  scene_ = target;
  for (auto& c : components_) SceneInternal::RegisterComponent(*target, c.get());
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) t->gameObject()->MoveToScene(target);
}

void GameObject::DestroyNow() {
  if (destroyed_) return;
  // Set before any callback, so a nested call returns at once and AddOwnedComponent refuses to
  // bring new components to life.
  destroyed_ = true;
  // Children first, then this object's components (last added first).
  std::vector<Transform*> kids = transform_->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) (*it)->gameObject()->DestroyNow();
  if (ranTasks_)
    if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOfObject(this);
  // Snapshot: an OnDestroy may destroy a sibling at once, which takes it out
  // of components_ (into the graveyard, so the pointers stay valid).
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) ComponentInternal::Destroy(*(*it));
  activeInHierarchy_ = false;
  ObjectInternal::MarkDestroyed(*this);
  // Read before detaching, since a null parent is what tells below that the object must leave the
  // root list.
  Transform* p = transform_->parent();
  if (p) TransformInternal::DetachChild(*p, transform_);
  if (scene_) {
    if (!p) SceneInternal::RemoveRoot(*scene_, this);
    for (auto& c : components_) SceneInternal::UnregisterComponent(*scene_, c.get());
    auto owned = SceneInternal::ReleaseObject(*scene_, this);
    Runtime* rt = Runtime::Current();
    if (owned) {
      if (rt) SceneManagerInternal::Graveyard(rt->scenes()).push_back(std::move(owned));
      else SceneInternal::LocalGraveyard(*scene_).push_back(std::move(owned));
    }
  }
}

// Moving a component out leaves a null entry, which the erase then drops: [Transform, A destroyed,
// B] becomes [Transform, null, B], then [Transform, B]. The Transform is never taken out, because
// transform_ must stay valid as long as the object.
void GameObject::RemoveDestroyedComponents(std::vector<std::unique_ptr<Component>>& graveyard) {
  for (auto& c : components_)
    if (ComponentInternal::Life(*c).destroyed && c.get() != transform_) {
      if (scene_) SceneInternal::UnregisterComponent(*scene_, c.get());
      graveyard.push_back(std::move(c));
    }
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
}

void GameObject::Destroy(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  Runtime* rt = Runtime::Current();
  // Without a Runtime there is no pending list to queue on, so the object is destroyed at once.
  if (!rt) {
    DestroyImmediate(obj);
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (go->pendingDestroy_) return;
    go->pendingDestroy_ = true;
  }
  SceneManagerInternal::PendingDestroy(rt->scenes()).push_back(obj);
}

void GameObject::DestroyImmediate(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    go->DestroyNow();
    return;
  }
  if (auto* c = dynamic_cast<Component*>(obj)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroy: a Transform cannot be destroyed on its own; destroy its GameObject (" +
                 c->gameObject()->name() + ")");
      return;
    }
    GameObject* go = c->gameObject();
    ComponentInternal::Destroy(*c);
    if (go && go->scene()) SceneInternal::UnregisterComponent(*go->scene(), c);
    Runtime* rt = Runtime::Current();
    // Sweeps out every component marked destroyed, not just this one. Without a Runtime the
    // component stays in components_ and is freed with its object.
    if (go && rt) go->RemoveDestroyedComponents(SceneManagerInternal::ComponentGraveyard(rt->scenes()));
  }
}

void GameObject::DontDestroyOnLoad(GameObject* go) {
  Runtime* rt = Runtime::Current();
  if (!go || !rt) return;
  GameObject* root = go->transform()->root()->gameObject();
  Scene* persistent = rt->scenes().persistentScene();
  if (root->scene() == persistent) return;
  // Must come before MoveToScene, which changes scene(); afterwards the old scene could no longer
  // be reached through root.
  if (root->scene()) SceneInternal::RemoveRoot(*root->scene(), root);
  root->MoveToScene(persistent);
  SceneInternal::AddRoot(*persistent, root);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  Runtime* rt = Runtime::Current();
  return rt ? rt->scenes().FindObject(nameOrPath) : nullptr;
}

}  // namespace engine
