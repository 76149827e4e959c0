#pragma once
// EventSystem: turns pointer samples into UI events and answers UI hit tests.
// Part of the UI module (see UIDrawList.h for the overview).
//
// One per scene. Each frame, in its Update (Component.h gives the order), it
// polls its PointerInput (PointerInput.h; by default the engine's Input) and,
// for every pointer:
//   press    pointer-down to the topmost hit's nearest handler of it (see
//            PointerEventHandler.h); the press also remembers the nearest
//            click handler and the nearest drag handler (begin, drag or end)
//   move     once the pointer is at least pixelDragThreshold pixels from
//            where it went down, the press becomes a drag: begin-drag, then
//            drag for this and every later move, to the drag handler (when
//            there is none, nothing is dragged); a press that became a drag
//            never clicks
//   release  pointer-up to the object that got pointer-down; then, when the
//            press never became a drag and the same click handler is still
//            the nearest under the pointer, click; after a drag, end-drag.
// A press and release within 0.3 s of unscaled time on the same click
// handler count up clickCount. Handlers are held weakly: a destroyed one
// just gets nothing.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/UIRaycastResult.h"

namespace engine {

class EventSystem final : public Component {
  QUINDLE_COMPONENT(EventSystem)
 public:
  static constexpr float kMultiClickInterval = 0.3f;  // seconds

  // Pixels a pressed pointer moves before the press becomes a drag.
  int32_t pixelDragThreshold = 10;

  void VisitFields(FieldVisitor& v) override;

  // The enabled event system of the active scene (the first made when there
  // are several), or nullptr when it has none.
  static EventSystem* current();

  // Every UI graphic under `screenPoint` (pixels), topmost first: canvases by
  // descending sortingOrder, within a canvas the last drawn first. Counted
  // are graphics on active objects with enabled components, raycastTarget
  // set, under a root canvas, whose CanvasGroups block raycasts and whose
  // HitTest (with Image's pointer filter) accepts the point.
  std::vector<UIRaycastResult> RaycastAll(const Vector2& screenPoint) const;
  bool IsPointerOverUI(const Vector2& screenPoint) const { return !RaycastAll(screenPoint).empty(); }

  // Replaces the pointer source; nullptr goes back to the engine's Input.
  void SetPointerInput(std::shared_ptr<PointerInput> input);
  PointerInput* pointerInput();

  // One frame of pointer input (what Update runs); ProcessSample handles one
  // pointer's sample, for tools that feed samples themselves.
  void Process();
  void ProcessSample(const PointerSample& s);

  // The object that took pointer-down / the drag for a pointer that is down; nullptr otherwise.
  GameObject* pressedObject(int pointerId) const;
  GameObject* draggedObject(int pointerId) const;
  bool IsDragging(int pointerId) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct PointerState {
    PointerEventData data;
    Handle<GameObject> pressTarget, clickTarget, dragTarget;
    bool down = false;
    bool pastThreshold = false;
  };
  struct ClickHistory {
    Handle<GameObject> target;
    double time = -1;
    int count = 0;
  };
  void Press(PointerState& st, const PointerSample& s);
  void Move(PointerState& st, const Vector2& position);
  void Release(PointerState& st, const PointerSample& s);

  std::shared_ptr<PointerInput> input_;
  std::map<int, PointerState> pointers_;
  std::map<int, ClickHistory> clicks_;
};

}  // namespace engine
