/*
 * Owns a scene's game objects and keeps ordered lists of its roots and components, then runs bulk
 * activation and teardown over them. Each listed item stores its own index, and that index must
 * change whenever the item moves, or the quick lookup in Locate misses. Removal leaves a null
 * entry and raises a hole counter; the counters tell the compaction code whether a list needs
 * packing. Code that walks the component or object lists must therefore skip nulls, and must not
 * carry an index across a compaction.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <initializer_list>

namespace engine {

Scene::Scene(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}

Scene::~Scene() { DestroyAllInternal(); }

namespace {

constexpr size_t kNoSlot = Component::kNoSlot;

// Where `item` stands in `list`: its slot when that is right, else a search
// (a slot is always right while the lists keep them; the search is the old
// way, kept for safety). kNoSlot when it is not there.
template <class List, class T>
size_t Locate(const List& list, const T* item, size_t slot) {
  // Taking the address of the dereferenced entry works for raw pointers and unique_ptr alike, so
  // one search serves both kinds of list. Callers test an entry for null first.
  auto same = [item](const auto& p) { return &*p == item; };
  if (slot < list.size() && list[slot] && same(list[slot])) return slot;
  // An item without a slot is taken to be in no such list, which spares the full search. Only a
  // slot that points at the wrong entry leads to the loop below.
  if (slot == kNoSlot) return kNoSlot;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && same(list[i])) return i;
  return kNoSlot;
}

void Append(std::vector<Component*>& list, Component* c, size_t& slot) {
  slot = list.size();
  list.push_back(c);
}

// Leaves a hole where `c` was; 1 when it was there.
size_t TakeOut(std::vector<Component*>& list, Component* c, size_t& slot) {
  // The result is a count, so that callers can add it straight to their hole counter; a component
  // that is not in this list adds 0.
  size_t at = Locate(list, c, slot);
  if (at == kNoSlot) return 0;
  list[at] = nullptr;
  slot = kNoSlot;
  return 1;
}

// Closes up the holes, keeping the order, and tells each entry its new slot.
template <class List, class SlotOf>
void CloseUp(List& list, SlotOf slotOf) {
  // Worked example: [A, null, B] keeps A at 0, moves B from 2 to 1 and sets its slot to 1, then
  // cuts the list to two entries. The cut also drops the stale raw pointer left at index 2.
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    slotOf(*list[i]) = out;
    if (out != i) list[out] = std::move(list[i]);
    ++out;
  }
  list.resize(out);
}

}  // namespace

GameObject* Scene::AdoptObjectInternal(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  // The slot is the index the object is about to get, so it is read before the push.
  raw->objectSlotInternal = objects_.size();
  objects_.push_back(std::move(go));
  return raw;
}

std::unique_ptr<GameObject> Scene::ReleaseObjectInternal(GameObject* go) {
  size_t at = Locate(objects_, go, go->objectSlotInternal);
  if (at == kNoSlot) return nullptr;
  go->objectSlotInternal = kNoSlot;
  ++objectHoles_;
  // Moving out of the unique_ptr leaves it null, and that null is the hole counted above. The
  // caller now owns the object.
  return std::move(objects_[at]);
}

// Adding a root twice does nothing. A negative index or one past the end appends; otherwise the
// new root goes in at that place. With roots [A, null, B] and index 1, packing gives [A, B] and
// the insert [A, go, B].
void Scene::AddRootInternal(GameObject* go, int index) {
  if (Locate(roots_, go, go->rootSlotInternal) != kNoSlot) return;
  if (index >= 0) CompactRoots();  // the index counts roots, not holes
  if (index < 0 || index >= static_cast<int>(roots_.size())) {
    go->rootSlotInternal = roots_.size();
    roots_.push_back(go);
    return;
  }
  roots_.insert(roots_.begin() + index, go);
  // The insert shifted everything behind it, so the slots from the new root onwards are rewritten.
  for (size_t i = static_cast<size_t>(index); i < roots_.size(); ++i) roots_[i]->rootSlotInternal = i;
}

void Scene::RemoveRootInternal(GameObject* go) {
  size_t at = Locate(roots_, go, go->rootSlotInternal);
  if (at == kNoSlot) return;
  roots_[at] = nullptr;
  go->rootSlotInternal = kNoSlot;
  ++rootHoles_;
}

// Callable from const readers because the root list and its counter are mutable. It shifts entries
// in place, so a loop over the list must not trigger it halfway.
void Scene::CompactRoots() const {
  CloseUp(roots_, [](GameObject& g) -> size_t& { return g.rootSlotInternal; });
  rootHoles_ = 0;
}

void Scene::RegisterComponentInternal(Component* c) {
  Component::SceneSlots& slots = c->sceneSlotsInternal;
  Append(components_, c, slots.all);
  // A component joins the per-frame lists only for the calls its type reports, which keeps those
  // walks short.
  const uint8_t calls = c->frameCallsInternal();
  if (calls & Component::kUpdateCall) Append(updaters_, c, slots.update);
  if (calls & Component::kLateUpdateCall) Append(lateUpdaters_, c, slots.lateUpdate);
  if (c->lifeStateInternal().pendingStart) startsWaitingInternal = true;  // moved here before its Start
}

void Scene::UnregisterComponentInternal(Component* c) {
  Component::SceneSlots& slots = c->sceneSlotsInternal;
  componentHoles_ += TakeOut(components_, c, slots.all);
  componentHoles_ += TakeOut(updaters_, c, slots.update);
  componentHoles_ += TakeOut(lateUpdaters_, c, slots.lateUpdate);
}

void Scene::CompactInternal() {
  // One counter covers the three component lists, so a hole in one of them packs all three.
  if (componentHoles_) {
    CloseUp(components_, [](Component& c) -> size_t& { return c.sceneSlotsInternal.all; });
    CloseUp(updaters_, [](Component& c) -> size_t& { return c.sceneSlotsInternal.update; });
    CloseUp(lateUpdaters_, [](Component& c) -> size_t& { return c.sceneSlotsInternal.lateUpdate; });
    componentHoles_ = 0;
  }
  if (objectHoles_) {
    CloseUp(objects_, [](GameObject& g) -> size_t& { return g.objectSlotInternal; });
    objectHoles_ = 0;
  }
  if (rootHoles_) CompactRoots();
}

// A plain name searches the whole hierarchy; a path such as "A/B/C" takes "A" as the name of a
// root and looks up "B/C" below it. If several roots share the name, they are tried in order until
// one gives an active object.
GameObject* Scene::FindObject(const std::string& nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  std::string head = nameOrPath.substr(0, slash);
  // A plain name: any active object in the hierarchy with that name.
  if (slash == std::string::npos) {
    const std::vector<GameObject*>& roots = rootObjects();
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    // Depth first with an explicit stack; roots and children are pushed in reverse so that they
    // come off in hierarchy order. An inactive object is dropped with its whole subtree.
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
  for (GameObject* r : rootObjects()) {
    if (r->name() != head) continue;
    if (Transform* t = r->transform()->Find(nameOrPath.substr(slash + 1)))
      if (t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

void Scene::ActivateLoadedInternal() {
  // Cleared before the walk, so that components added during an Awake are no longer held back.
  suspendLifecycleInternal = false;
  // A copy, since lifecycle calls may change the root list while the loop runs.
  std::vector<GameObject*> roots = rootObjects();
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
    // Parents come off the stack before their children, so each child is worked out from a parent
    // that is already up to date. The whole subtree is finished before the first component is
    // activated.
    g->RecomputeActiveInternal();
    order.push_back(g);
    const auto& kids = g->transform()->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
  }
  for (GameObject* g : order) {
    // Checked again here because an earlier component's activation may have destroyed or
    // deactivated this object.
    if (g->destroyedInternal || !g->activeInHierarchy()) continue;
    // Activation may add components to the object, which could reallocate its list, so the loop
    // runs over a copy.
    std::vector<Component*> comps;
    for (auto& c : g->componentsInternal()) comps.push_back(c.get());
    for (Component* c : comps) c->ActivateInternal();
  }
}

void Scene::DestroyAllInternal() {
  // Roots go last to first, from a copy that does not depend on what the destruction does to the
  // root list.
  std::vector<GameObject*> roots = rootObjects();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) (*it)->DestroyNowInternal();
  // The raw pointer lists are emptied before the owning list, so they hold no dangling entries
  // while the remaining objects are freed.
  roots_.clear();
  components_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  objects_.clear();
  rootHoles_ = objectHoles_ = componentHoles_ = 0;
  localGraveyardInternal.clear();
}

}  // namespace engine
