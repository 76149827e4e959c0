#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/core/internal/ObjectInternal.h"

namespace engine {

GameObject::GameObject(const std::string& name, Scene* scene) : scene_(scene) {
  name_ = name;
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->AttachInternal(this);
  t->set_name(name);
  components_.push_back(std::move(t));
}

void GameObject::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  transform_->NotifyWatchersInternal();  // colliders take the layer at their next sync
}

GameObject::~GameObject() {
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
  GameObject* raw = scene->AdoptObjectInternal(std::move(go));
  scene->AddRootInternal(raw);
  scene->RegisterComponentInternal(raw->transform_);
  return raw;
}

void GameObject::AddComponentInternal(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->AttachInternal(this);
  raw->set_name(name_);
  if (destroyedInternal) {
    // Added from an OnDisable/OnDestroy of this object: the pointer stays
    // valid until the end of the frame, but the component never lives.
    Log::Warning("GameObject.AddComponent: " + name_ + " is being destroyed; the " + raw->TypeName() + " is not added");
    raw->lifeStateInternal().destroyed = true;
    ObjectInternal::MarkDestroyed(*raw);
    components_.push_back(std::move(c));
    return;
  }
  components_.push_back(std::move(c));
  if (scene_) scene_->RegisterComponentInternal(raw);
  raw->ActivateInternal();
}

Component* GameObject::AddComponentByName(const std::string& typeName) {
  auto c = ComponentRegistry::Create(typeName);
  if (!c) return nullptr;
  Component* raw = c.get();
  AddComponentInternal(std::move(c));
  return raw;
}

void GameObject::RecomputeActiveInternal() {
  Transform* p = transform_->parent();
  activeInHierarchy_ = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
}

void GameObject::MarkSubtreeActiveInternal() {
  activeInHierarchy_ = true;
  for (Transform* t : transform_->children()) {
    GameObject* child = t->gameObject();
    if (child->activeSelf_ && !child->destroyedInternal) child->MarkSubtreeActiveInternal();
  }
}

void GameObject::ActivateComponentsInternal() {
  // Snapshot: a callback may add components.
  std::vector<Component*> snapshot;
  for (auto& c : components_) snapshot.push_back(c.get());
  for (Component* c : snapshot) {
    if (destroyedInternal || !activeInHierarchy_) return;  // a callback deactivated or destroyed it
    c->ActivateInternal();
  }
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) {
    GameObject* child = t->gameObject();
    if (child->activeSelf_ && child->activeInHierarchy_ && !child->destroyedInternal)
      child->ActivateComponentsInternal();
  }
}

void GameObject::PropagateActivation(bool nowActive) {
  // Parents before children both ways (the orders are written down in
  // Component.h); destruction walks the other way, in DestroyNowInternal.
  // An activation marks the whole subtree active first, so that a parent's
  // Awake and OnEnable already see its active children.
  if (nowActive && !activeInHierarchy_) {
    MarkSubtreeActiveInternal();
    ActivateComponentsInternal();
    return;
  }
  activeInHierarchy_ = nowActive;
  if (!nowActive && ranTasksInternal) {
    if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOfObject(this);
  }
  // Snapshot: a callback may add components.
  std::vector<Component*> snapshot;
  for (auto& c : components_) snapshot.push_back(c.get());
  for (Component* c : snapshot) {
    if (destroyedInternal) return;
    if (nowActive) c->ActivateInternal();
    else c->DeactivateInternal();
  }
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) {
    GameObject* child = t->gameObject();
    if (!child->activeSelf_ || child->destroyedInternal) continue;
    if (child->activeInHierarchy_ != nowActive) child->PropagateActivation(nowActive);
  }
}

void GameObject::SetActive(bool value) {
  if (destroyedInternal || activeSelf_ == value) return;
  bool was = activeInHierarchy_;
  activeSelf_ = value;
  Transform* p = transform_->parent();
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now != was) PropagateActivation(now);
}

void GameObject::UpdateActiveInHierarchyInternal(bool wasActive) {
  Transform* p = transform_->parent();
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now != wasActive) PropagateActivation(now);
}

void GameObject::MoveToSceneInternal(Scene* target) {
  if (target == scene_ || !target) return;
  Scene* old = scene_;
  if (old) {
    auto owned = old->ReleaseObjectInternal(this);
    for (auto& c : components_) old->UnregisterComponentInternal(c.get());
    scene_ = target;
    if (owned) target->AdoptObjectInternal(std::move(owned));
  }
  scene_ = target;
  for (auto& c : components_) target->RegisterComponentInternal(c.get());
  std::vector<Transform*> kids = transform_->children();
  for (Transform* t : kids) t->gameObject()->MoveToSceneInternal(target);
}

void GameObject::DestroyNowInternal() {
  if (destroyedInternal) return;
  destroyedInternal = true;
  // Children first, then this object's components (last added first).
  std::vector<Transform*> kids = transform_->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) (*it)->gameObject()->DestroyNowInternal();
  if (ranTasksInternal)
    if (Runtime* rt = Runtime::Current()) rt->tasks().StopAllOfObject(this);
  // Snapshot: an OnDestroy may destroy a sibling at once, which takes it out
  // of components_ (into the graveyard, so the pointers stay valid).
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) (*it)->DestroyInternal();
  activeInHierarchy_ = false;
  ObjectInternal::MarkDestroyed(*this);
  Transform* p = transform_->parent();
  if (p) p->DetachChildInternal(transform_);
  if (scene_) {
    if (!p) scene_->RemoveRootInternal(this);
    for (auto& c : components_) scene_->UnregisterComponentInternal(c.get());
    auto owned = scene_->ReleaseObjectInternal(this);
    Runtime* rt = Runtime::Current();
    if (owned) {
      if (rt) rt->scenes().graveyardInternal().push_back(std::move(owned));
      else scene_->localGraveyardInternal.push_back(std::move(owned));
    }
  }
}

void GameObject::RemoveDestroyedComponentsInternal(std::vector<std::unique_ptr<Component>>& graveyard) {
  for (auto& c : components_)
    if (c->lifeStateInternal().destroyed && c.get() != transform_) {
      if (scene_) scene_->UnregisterComponentInternal(c.get());
      graveyard.push_back(std::move(c));
    }
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
}

void GameObject::Destroy(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  Runtime* rt = Runtime::Current();
  if (!rt) {
    DestroyImmediate(obj);
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (go->pendingDestroyInternal) return;
    go->pendingDestroyInternal = true;
  }
  rt->scenes().pendingDestroyInternal().push_back(obj);
}

void GameObject::DestroyImmediate(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    go->DestroyNowInternal();
    return;
  }
  if (auto* c = dynamic_cast<Component*>(obj)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroy: a Transform cannot be destroyed on its own; destroy its GameObject (" +
                 c->gameObject()->name() + ")");
      return;
    }
    GameObject* go = c->gameObject();
    c->DestroyInternal();
    if (go && go->scene()) go->scene()->UnregisterComponentInternal(c);
    Runtime* rt = Runtime::Current();
    if (go && rt) go->RemoveDestroyedComponentsInternal(rt->scenes().componentGraveyardInternal());
  }
}

void GameObject::DontDestroyOnLoad(GameObject* go) {
  Runtime* rt = Runtime::Current();
  if (!go || !rt) return;
  GameObject* root = go->transform()->root()->gameObject();
  Scene* persistent = rt->scenes().persistentScene();
  if (root->scene() == persistent) return;
  if (root->scene()) root->scene()->RemoveRootInternal(root);
  root->MoveToSceneInternal(persistent);
  persistent->AddRootInternal(root);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  Runtime* rt = Runtime::Current();
  return rt ? rt->scenes().FindObject(nameOrPath) : nullptr;
}

}  // namespace engine
