/*
 * Keeps a scene's objects, roots and components in lists where a removal shifts nothing. Each
 * entry stores its own slot, a removal leaves a null hole and raises a count, and CloseUp later
 * drops the holes and renumbers the rest. rootObjects() closes up the roots on demand, while the
 * other lists wait for Compact. Built trees come to life through ActivateSubtree, and DestroyAll
 * takes the whole scene down, also from the destructor.
 */
#include "engine/scene/Scene.h"
#include "engine/scene/internal/ComponentInternal.h"
#include "engine/scene/internal/GameObjectInternal.h"
#include "engine/scene/internal/SceneInternal.h"

#include <algorithm>
#include <initializer_list>

namespace engine {

Scene::Scene(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}

Scene::~Scene() { DestroyAll(); }

namespace {

constexpr size_t kNoSlot = Component::kNoSlot;

// Where `item` stands in `list`: its slot when that is right, else a search
// (a slot is always right while the lists keep them; the search is the old
// way, kept for safety). kNoSlot when it is not there.
template <class List, class T>
size_t Locate(const List& list, const T* item, size_t slot) {
  // Works for raw and owning pointers alike. It dereferences the entry, so holes must be ruled out
  // before it is called.
  auto same = [item](const auto& p) { return &*p == item; };
  if (slot < list.size() && list[slot] && same(list[slot])) return slot;
  // An item marked as not listed is never searched for, which makes a second removal cheap and
  // without effect.
  if (slot == kNoSlot) return kNoSlot;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && same(list[i])) return i;
  return kNoSlot;
}

// Does not look for duplicates: adding a listed component again would overwrite its slot and leave
// the first entry with nothing pointing to it.
void Append(std::vector<Component*>& list, Component* c, size_t& slot) {
  slot = list.size();
  list.push_back(c);
}

// Leaves a hole where `c` was; 1 when it was there.
size_t TakeOut(std::vector<Component*>& list, Component* c, size_t& slot) {
  size_t at = Locate(list, c, slot);
  if (at == kNoSlot) return 0;
  list[at] = nullptr;
  slot = kNoSlot;
  return 1;
}

// Closes up the holes, keeping the order, and tells each entry its new slot.
template <class List, class SlotOf>
void CloseUp(List& list, SlotOf slotOf) {
  // For [A, null, B], A keeps slot 0, B moves from 2 to 1, and the list is cut to two entries.
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    // Must come before the move, which leaves list[i] empty when the list holds owning pointers.
    slotOf(*list[i]) = out;
    if (out != i) list[out] = std::move(list[i]);
    ++out;
  }
  list.resize(out);
}

}  // namespace

GameObject* Scene::AdoptObject(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  GameObjectInternal::ObjectSlot(*raw) = objects_.size();
  objects_.push_back(std::move(go));
  return raw;
}

// Hands ownership to the caller, or gives nullptr when the scene does not hold the object.
std::unique_ptr<GameObject> Scene::ReleaseObject(GameObject* go) {
  size_t at = Locate(objects_, go, GameObjectInternal::ObjectSlot(*go));
  if (at == kNoSlot) return nullptr;
  GameObjectInternal::ObjectSlot(*go) = kNoSlot;
  ++objectHoles_;
  // Moving the pointer out leaves a null entry, and that is the hole just counted.
  return std::move(objects_[at]);
}

void Scene::AddRoot(GameObject* go, int index) {
  // A root already listed keeps its place, whatever index is asked for.
  if (Locate(roots_, go, GameObjectInternal::RootSlot(*go)) != kNoSlot) return;
  if (index >= 0) CompactRoots();  // the index counts roots, not holes
  if (index < 0 || index >= static_cast<int>(roots_.size())) {
    GameObjectInternal::RootSlot(*go) = roots_.size();
    roots_.push_back(go);
    return;
  }
  roots_.insert(roots_.begin() + index, go);
  // Inserting X at 1 in A, B, C gives A, X, B, C, so slots 1 to 3 are written anew. Each entry is
  // dereferenced, which relies on the holes having been closed above.
  for (size_t i = static_cast<size_t>(index); i < roots_.size(); ++i) GameObjectInternal::RootSlot(*roots_[i]) = i;
}

void Scene::RemoveRoot(GameObject* go) {
  size_t at = Locate(roots_, go, GameObjectInternal::RootSlot(*go));
  if (at == kNoSlot) return;
  roots_[at] = nullptr;
  GameObjectInternal::RootSlot(*go) = kNoSlot;
  ++rootHoles_;
}

void Scene::CompactRoots() const {
  CloseUp(roots_, [](GameObject& g) -> size_t& { return GameObjectInternal::RootSlot(g); });
  rootHoles_ = 0;
}

void Scene::RegisterComponent(Component* c) {
  // Each list has its own slot in the component, as the same component can stand at different
  // places in the three.
  Component::SceneSlots& slots = ComponentInternal::Slots(*c);
  Append(components_, c, slots.all);
  const uint8_t calls = ComponentInternal::FrameCalls(*c);
  if (calls & Component::kUpdateCall) Append(updaters_, c, slots.update);
  if (calls & Component::kLateUpdateCall) Append(lateUpdaters_, c, slots.lateUpdate);
  if (ComponentInternal::Life(*c).pendingStart) startsWaiting_ = true;  // moved here before its Start
}

void Scene::UnregisterComponent(Component* c) {
  Component::SceneSlots& slots = ComponentInternal::Slots(*c);
  // TakeOut gives 0 for a list the component is not in, so one with Update but no LateUpdate adds
  // two holes, not three.
  componentHoles_ += TakeOut(components_, c, slots.all);
  componentHoles_ += TakeOut(updaters_, c, slots.update);
  componentHoles_ += TakeOut(lateUpdaters_, c, slots.lateUpdate);
}

// Moves entries to new slots, so it must not run while a loop walks one of these lists by index.
void Scene::Compact() {
  // One count covers three lists and does not tell which has the hole, so all three are closed up.
  if (componentHoles_) {
    CloseUp(components_, [](Component& c) -> size_t& { return ComponentInternal::Slots(c).all; });
    CloseUp(updaters_, [](Component& c) -> size_t& { return ComponentInternal::Slots(c).update; });
    CloseUp(lateUpdaters_, [](Component& c) -> size_t& { return ComponentInternal::Slots(c).lateUpdate; });
    componentHoles_ = 0;
  }
  if (objectHoles_) {
    CloseUp(objects_, [](GameObject& g) -> size_t& { return GameObjectInternal::ObjectSlot(g); });
    objectHoles_ = 0;
  }
  if (rootHoles_) CompactRoots();
}

GameObject* Scene::FindObject(const std::string& nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  std::string head = nameOrPath.substr(0, slash);
  // A plain name: any active object in the hierarchy with that name.
  if (slash == std::string::npos) {
    const std::vector<GameObject*>& roots = rootObjects();
    // Pushed in reverse, so the first root is popped first and the search runs in hierarchy order.
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      // Skips the whole subtree, as the children of an inactive object are not active in the
      // hierarchy either.
      if (!g->activeInHierarchy()) continue;
      if (g->name() == nameOrPath) return g;
      const auto& kids = g->transform()->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return nullptr;
  }
  for (GameObject* r : rootObjects()) {
    if (r->name() != head) continue;
    // For "Canvas/Panel/Title" the root must be named Canvas and Find gets "Panel/Title". When
    // this root has no active match, a later root of the same name is still tried.
    if (Transform* t = r->transform()->Find(nameOrPath.substr(slash + 1)))
      if (t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

void Scene::ActivateLoaded() {
  suspendLifecycle_ = false;
  // A copy, because activation can run component code that adds or removes roots while this loop
  // runs.
  std::vector<GameObject*> roots = rootObjects();
  for (GameObject* r : roots) ActivateSubtree(r);
}

void Scene::ActivateSubtree(GameObject* root) {
  if (!root) return;
  // Recompute activity top-down, then awake in hierarchy order.
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    GameObjectInternal::RecomputeActive(*g);
    order.push_back(g);
    const auto& kids = g->transform()->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
  }
  for (GameObject* g : order) {
    // Checked at each object's turn, since activating an earlier one may have destroyed or
    // switched off this one.
    if (GameObjectInternal::Destroyed(*g) || !g->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    for (auto& c : GameObjectInternal::Components(*g)) comps.push_back(c.get());
    for (Component* c : comps) ComponentInternal::Activate(*c);
  }
}

void Scene::DestroyAll() {
  // A copy again, so the walk does not depend on the live list while the objects are being
  // destroyed, last root first.
  std::vector<GameObject*> roots = rootObjects();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) GameObjectInternal::DestroyNow(*(*it));
  roots_.clear();
  components_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  objects_.clear();
  rootHoles_ = objectHoles_ = componentHoles_ = 0;
  localGraveyard_.clear();
}

}  // namespace engine
