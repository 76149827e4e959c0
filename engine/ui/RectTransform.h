#pragma once
// RectTransform: the rectangle of a UI object inside its parent's rectangle.
// Part of the UI module (see UIDrawList.h for the overview).
//
// It sits beside the object's Transform; the Transform's position, rotation
// and scale are not used by UI layout. The parent rectangle is the nearest
// ancestor's RectTransform rect, or, for the top object of a canvas, the
// canvas rect (the whole screen, Canvas.h). Anchors are fractions (0..1) of
// the parent rect; sizeDelta and anchoredPosition are canvas units, which the
// canvas scale turns into pixels:
//
//   anchor corners   a0 = parent.min + anchorMin * parent.size
//                    a1 = parent.min + anchorMax * parent.size
//   size             (a1 - a0) + sizeDelta * scale
//   pivot point      a0 + (a1 - a0) * pivot + anchoredPosition * scale
//   rect             the size placed so that `pivot` (fractions of the rect)
//                    lies on the pivot point
//
// So equal anchors give a fixed-size box at a point of the parent; anchors
// (0,0)-(1,1) with sizeDelta 0 fill the parent. The rect is computed when
// asked (a walk up the parents, no cache), so changes show at once.
#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;

class RectTransform final : public Component {
  QUINDLE_COMPONENT(RectTransform)
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100, 100};     // canvas units
  Vector2 anchoredPosition{0, 0};  // canvas units

  void VisitFields(FieldVisitor& v) override;

  // Pixels, origin bottom left. Without a canvas above it the parent rect is
  // the screen and the scale 1.
  Rect screenRect() const;
  // Size in canvas units (screenRect size / canvas scale).
  Vector2 size() const;
  // The canvas this rect lays out in (nearest Canvas on it or above); nullptr when none.
  Canvas* canvas() const;
  // The canvas scale: pixels per canvas unit (1 without a canvas).
  float scaleFactor() const;

  // Getter/setter pairs for tweens and timelines.
  Vector2 GetAnchoredPosition() const { return anchoredPosition; }
  void SetAnchoredPosition(const Vector2& p) { anchoredPosition = p; }
  Vector2 GetSizeDelta() const { return sizeDelta; }
  void SetSizeDelta(const Vector2& s) { sizeDelta = s; }

  // Sets anchors, pivot and offsets in one call (handy in code-built UI):
  // anchors both at `anchor`, pivot equal to it, the given size and position.
  void Place(const Vector2& anchor, const Vector2& sizeUnits, const Vector2& position = Vector2(0));
  // Anchors (0,0)-(1,1), centred pivot, zero offsets: fill the parent rect.
  void Stretch();

  // The rect of `t`'s object as a parent: its RectTransform rect, else the
  // canvas rect when `t` carries the canvas, else its parent's (walk up).
  static Rect ParentRectOf(const Transform* t, float scale);
  static Rect ComputeRect(const Rect& parent, const RectTransform& rt, float scale);
};

}  // namespace engine
