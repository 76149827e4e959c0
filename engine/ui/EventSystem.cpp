/*
 * Steps each pressed pointer through press, move and release, and sends the resulting events to
 * scene objects. Update runs Process, which polls the input source and hands each sample to
 * ProcessSample. That keeps one PointerState per pointer id, filled by Press, advanced by Move and
 * erased after Release. Press picks the targets with RaycastAll and FindHandlerObject; later steps
 * reuse them, apart from the hit test that confirms a click. Click history is kept in its own map
 * because a pointer's state does not outlive its release.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputPointerSource.h"
#include "engine/ui/PointerEventHandler.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(EventSystem)

namespace {

// Enabled event systems of every runtime, in the order they were enabled.
std::vector<EventSystem*>& Registry() {
  static std::vector<EventSystem*> list;
  return list;
}

bool Handles(const GameObject* go, PointerEventType type) {
  for (Component* c : go->GetComponents<Component>())
    if (auto* h = dynamic_cast<PointerEventHandler*>(c); h && c->enabled() && h->HandlesPointerEvent(type)) return true;
  return false;
}

// The nearest object, from `from` up through its parents, with a handler of
// any of `types`.
GameObject* FindHandlerObject(GameObject* from, std::initializer_list<PointerEventType> types) {
  // Climbs one object at a time and tries all the types on each, so the nearest object wins
  // whatever the order of the types.
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    for (PointerEventType type : types)
      if (Handles(go, type)) return go;
  }
  return nullptr;
}

void Execute(const Handle<GameObject>& target, PointerEventType type, PointerEventData& data) {
  GameObject* go = target.Get();
  // A target destroyed or deactivated since the press gets nothing.
  if (!go || !go->activeInHierarchy()) return;
  // Handles, since a handler may destroy another one on the same object.
  std::vector<Handle<Component>> handlers;
  for (Component* c : go->GetComponents<Component>())
    if (dynamic_cast<PointerEventHandler*>(c)) handlers.emplace_back(c);
  for (auto& h : handlers) {
    Component* c = h.Get();
    // Checked just before each call, since an earlier handler may have disabled this component or
    // deactivated its object.
    if (!c || !c->isActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<PointerEventHandler*>(c);
    if (handler->HandlesPointerEvent(type)) handler->OnPointerEvent(type, data);
  }
}

}  // namespace

void EventSystem::VisitFields(FieldVisitor& v) { v.Field("pixelDragThreshold", pixelDragThreshold); }

void EventSystem::OnEnable() {
  auto& r = Registry();
  // Keeps the list free of duplicates if OnEnable runs again for a listed system.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void EventSystem::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // Presses in progress are dropped without pointer-up or end-drag; further samples of those
  // pointers are ignored until they press again.
  pointers_.clear();
}

// Running OnDisable a second time is harmless: the erase finds nothing and the map is already
// empty.
void EventSystem::OnDestroy() { OnDisable(); }

EventSystem* EventSystem::current() {
  Runtime* rt = Runtime::Current();
  Scene* active = rt ? rt->scenes().activeScene() : nullptr;
  if (!active) return nullptr;
  // Among several systems in the active scene the one enabled earliest wins; disabling and
  // re-enabling one moves it to the back.
  for (EventSystem* es : Registry())
    if (es->gameObject() && es->gameObject()->scene() == active && es->isActiveAndEnabled()) return es;
  return nullptr;
}

std::vector<UIRaycastResult> EventSystem::RaycastAll(const Vector2& screenPoint) const {
  std::vector<UIRaycastResult> out;
  std::vector<Canvas*> canvases = Canvas::ActiveCanvasesInDrawOrder();
  // Both lists come in draw order, so walking them backwards yields the topmost graphic first. The
  // stored i remains the draw index, larger meaning nearer the top of its canvas.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    std::vector<Graphic*> graphics = (*c)->GraphicsInDrawOrder();
    for (int i = static_cast<int>(graphics.size()) - 1; i >= 0; --i) {
      Graphic* g = graphics[i];
      if (!g->raycastTarget || !g->HitTest(screenPoint)) continue;
      if (!CanvasGroup::BlocksRaycasts(g->gameObject())) continue;
      out.push_back({g->gameObject(), g, *c, (*c)->sortingOrder, i});
    }
  }
  return out;
}

void EventSystem::SetPointerInput(std::shared_ptr<PointerInput> input) { input_ = std::move(input); }

PointerInput* EventSystem::pointerInput() {
  // The default source is made on first use, which is also how SetPointerInput(nullptr) takes
  // effect.
  if (!input_) input_ = std::make_shared<InputPointerSource>();
  return input_.get();
}

void EventSystem::Update() { Process(); }

void EventSystem::Process() {
  for (const PointerSample& s : pointerInput()->Poll()) ProcessSample(s);
}

// A sample may be both pressed and released; it then runs Press, Move and Release in one call, so
// a tap within one frame still clicks.
void EventSystem::ProcessSample(const PointerSample& s) {
  auto it = pointers_.find(s.id);
  if (s.pressed) {
    PointerState& st = pointers_[s.id];
    if (st.down) Release(st, s);  // a second press without a release: finish the first
    Press(st, s);
  } else if (it == pointers_.end() || !it->second.down) {
    return;  // a pointer that went down before this event system saw it
  }
  PointerState& st = pointers_[s.id];
  // Must come before the release: if the last sample crosses the threshold, the press becomes a
  // drag and does not click.
  Move(st, s.position);
  if (s.released) {
    Release(st, s);
    pointers_.erase(s.id);
  }
}

void EventSystem::Press(PointerState& st, const PointerSample& s) {
  st = PointerState{};
  st.down = true;
  st.data.pointerId = s.id;
  st.data.position = s.position;
  st.data.pressPosition = s.position;

  std::vector<UIRaycastResult> hits = RaycastAll(s.position);
  GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
  GameObject* down = FindHandlerObject(top, {PointerEventType::PointerDown});
  // Looked up apart from the pointer-down handler, so the two can differ: a child may take the
  // down while its parent takes the click.
  GameObject* click = FindHandlerObject(top, {PointerEventType::PointerClick});
  st.clickTarget = click;
  // Without a pointer-down handler the click handler stands in, so it can still receive pointer-up
  // and be reported by pressedObject.
  st.pressTarget = down ? down : click;
  st.dragTarget =
      FindHandlerObject(top, {PointerEventType::BeginDrag, PointerEventType::Drag, PointerEventType::EndDrag});

  ClickHistory& h = clicks_[s.id];
  double now = Time::unscaledTimeAsDouble();
  // The interval runs from the last click's release to this press. After a click released at 10.0
  // s, a press on the same handler at 10.2 s counts 2, and one at 10.4 s starts again at 1. A
  // negative time means no click has been recorded yet.
  bool repeat = click && h.target == st.clickTarget && h.time >= 0 && now - h.time <= kMultiClickInterval;
  st.data.clickCount = repeat ? h.count + 1 : 1;

  // Tests down, not pressTarget, which may hold only the click handler.
  if (down) Execute(st.pressTarget, PointerEventType::PointerDown, st.data);
}

void EventSystem::Move(PointerState& st, const Vector2& position) {
  // Needs the previous position, so it is computed before that is overwritten.
  st.data.delta = position - st.data.position;
  st.data.position = position;
  if (!st.pastThreshold) {
    float t = static_cast<float>(std::max(pixelDragThreshold, 0));
    Vector2 d = position - st.data.pressPosition;
    // Compares squared lengths: with a threshold of 10, a move of (6, 8) gives 100 >= 100 and
    // starts a drag, while (6, 7) gives 85 and does not. At threshold 0 the pointer must still
    // have moved, or every press would turn into a drag at once.
    if (glm::dot(d, d) >= t * t && (t > 0 || d != Vector2(0))) {
      // Set even without a drag handler and kept if the pointer moves back, because Release reads
      // it to rule out a click.
      st.pastThreshold = true;
      if (st.dragTarget) {
        st.data.dragging = true;
        Execute(st.dragTarget, PointerEventType::BeginDrag, st.data);
      }
    }
  }
  // The move that crosses the threshold sends begin-drag and then drag in the same call; a pointer
  // at rest sends no drag.
  if (st.data.dragging && st.data.delta != Vector2(0)) Execute(st.dragTarget, PointerEventType::Drag, st.data);
}

void EventSystem::Release(PointerState& st, const PointerSample& s) {
  Execute(st.pressTarget, PointerEventType::PointerUp, st.data);
  if (!st.pastThreshold && st.clickTarget) {
    std::vector<UIRaycastResult> hits = RaycastAll(s.position);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    if (FindHandlerObject(top, {PointerEventType::PointerClick}) == st.clickTarget.Get()) {
      // Recorded for completed clicks alone, with the count worked out at the press. A drag or a
      // release elsewhere leaves the earlier record as it was.
      ClickHistory& h = clicks_[s.id];
      h.target = st.clickTarget;
      h.time = Time::unscaledTimeAsDouble();
      h.count = st.data.clickCount;
      Execute(st.clickTarget, PointerEventType::PointerClick, st.data);
    }
  }
  if (st.data.dragging) {
    Execute(st.dragTarget, PointerEventType::EndDrag, st.data);
    // Cleared after end-drag, so its handlers still see dragging set and IsDragging still answers
    // for this pointer.
    st.data.dragging = false;
  }
  st.down = false;
}

GameObject* EventSystem::pressedObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.pressTarget.Get();
}

GameObject* EventSystem::draggedObject(int pointerId) const {
  auto it = pointers_.find(pointerId);
  // The drag target is chosen at the press but reported only once the drag has begun.
  return it == pointers_.end() || !it->second.data.dragging ? nullptr : it->second.dragTarget.Get();
}

bool EventSystem::IsDragging(int pointerId) const { return draggedObject(pointerId) != nullptr; }

}  // namespace engine
