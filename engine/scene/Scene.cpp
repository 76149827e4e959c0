#include "engine/scene/Scene.h"

#include <algorithm>
#include <initializer_list>

namespace engine {

Scene::Scene(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}

Scene::~Scene() { DestroyAllInternal(); }

GameObject* Scene::AdoptObjectInternal(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  objects_.push_back(std::move(go));
  return raw;
}

std::unique_ptr<GameObject> Scene::ReleaseObjectInternal(GameObject* go) {
  for (auto& o : objects_)
    if (o.get() == go) {
      auto out = std::move(o);
      objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
      return out;
    }
  return nullptr;
}

void Scene::AddRootInternal(GameObject* go, int index) {
  if (std::find(roots_.begin(), roots_.end(), go) != roots_.end()) return;
  if (index < 0 || index >= static_cast<int>(roots_.size())) roots_.push_back(go);
  else roots_.insert(roots_.begin() + index, go);
}

void Scene::RemoveRootInternal(GameObject* go) { roots_.erase(std::remove(roots_.begin(), roots_.end(), go), roots_.end()); }

void Scene::RegisterComponentInternal(Component* c) {
  components_.push_back(c);
  const uint8_t calls = c->frameCallsInternal();
  if (calls & Component::kUpdateCall) updaters_.push_back(c);
  if (calls & Component::kLateUpdateCall) lateUpdaters_.push_back(c);
  if (c->lifeStateInternal().pendingStart) startsWaitingInternal = true;  // moved here before its Start
}

void Scene::UnregisterComponentInternal(Component* c) {
  for (auto* list : {&components_, &updaters_, &lateUpdaters_})
    for (auto& p : *list)
      if (p == c) p = nullptr;
}

void Scene::CompactInternal() {
  for (auto* list : {&components_, &updaters_, &lateUpdaters_})
    list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
}

GameObject* Scene::FindObject(const std::string& nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  std::string head = nameOrPath.substr(0, slash);
  // A plain name: any active object in the hierarchy with that name.
  if (slash == std::string::npos) {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeInHierarchy()) continue;
      if (g->name() == nameOrPath) return g;
      const auto& kids = g->transform()->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
  }
  for (GameObject* r : roots_) {
    if (r->name() != head) continue;
    if (Transform* t = r->transform()->Find(nameOrPath.substr(slash + 1)))
      if (t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

void Scene::ActivateLoadedInternal() {
  suspendLifecycleInternal = false;
  std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots) ActivateSubtreeInternal(r);
}

void Scene::ActivateSubtreeInternal(GameObject* root) {
  if (!root) return;
  // Recompute activity top-down, then awake in hierarchy order.
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->RecomputeActiveInternal();
    order.push_back(g);
    const auto& kids = g->transform()->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
  }
  for (GameObject* g : order) {
    if (g->destroyedInternal || !g->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    for (auto& c : g->componentsInternal()) comps.push_back(c.get());
    for (Component* c : comps) c->ActivateInternal();
  }
}

void Scene::DestroyAllInternal() {
  std::vector<GameObject*> roots = roots_;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) (*it)->DestroyNowInternal();
  roots_.clear();
  components_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  objects_.clear();
  localGraveyardInternal.clear();
}

}  // namespace engine
