/*
 * Resolves anchored layout to pixel rects. screenRect looks up the canvas scale once and passes it
 * along; ParentRectOf and ComputeRect then climb to a root canvas or the screen, and the rects are
 * worked out from there downwards.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/internal/CanvasInternal.h"

namespace engine {

void RectTransform::VisitFields(FieldVisitor& v) {
  v.Field("anchorMin", anchorMin);
  v.Field("anchorMax", anchorMax);
  v.Field("pivot", pivot);
  v.Field("sizeDelta", sizeDelta);
  v.Field("anchoredPosition", anchoredPosition);
}

Canvas* RectTransform::canvas() const { return Canvas::Of(gameObject()); }

float RectTransform::scaleFactor() const {
  Canvas* c = canvas();
  return c ? c->scaleFactor() : 1.0f;
}

Rect RectTransform::ComputeRect(const Rect& parent, const RectTransform& rt, float scale) {
  Vector2 pmin(parent.x, parent.y);
  Vector2 psize(parent.width, parent.height);
  Vector2 a0 = pmin + rt.anchorMin * psize;
  Vector2 a1 = pmin + rt.anchorMax * psize;
  // With split anchors sizeDelta is added to the stretched span: a parent 800 pixels wide, anchors
  // 0 and 1, sizeDelta.x -20 and scale 2 give 760. Nothing clamps the result, so it can go
  // negative.
  Vector2 size = (a1 - a0) + rt.sizeDelta * scale;
  Vector2 pivotPoint = a0 + (a1 - a0) * rt.pivot + rt.anchoredPosition * scale;
  Vector2 mn = pivotPoint - size * rt.pivot;
  return Rect(mn.x, mn.y, size.x, size.y);
}

Rect RectTransform::ParentRectOf(const Transform* t, float scale) {
  for (; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    // Tested before the RectTransform, so the fields of one sitting on a root canvas have no
    // effect on its children's layout.
    if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->pixelRect();
    if (RectTransform* rt = go->GetComponent<RectTransform>())
      return ComputeRect(ParentRectOf(t->parent(), scale), *rt, scale);
  }
  return CanvasInternal::ScreenRect();
}

Rect RectTransform::screenRect() const {
  GameObject* go = gameObject();
  if (!go) return {};
  if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) return c->pixelRect();
  float scale = scaleFactor();
  return ComputeRect(ParentRectOf(go->transform()->parent(), scale), *this, scale);
}

Vector2 RectTransform::size() const {
  Rect r = screenRect();
  float s = scaleFactor();
  // A scale of zero or less reports size 0 instead of dividing by it.
  return s > 0 ? Vector2(r.width, r.height) / s : Vector2(0);
}

void RectTransform::Place(const Vector2& anchor, const Vector2& sizeUnits, const Vector2& position) {
  // Sharing one value keeps matching points together: anchor (1,1) with position (-10,-10) puts
  // the box's top-right corner 10 units in from the parent's.
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = sizeUnits;
  anchoredPosition = position;
}

void RectTransform::Stretch() {
  anchorMin = Vector2(0);
  anchorMax = Vector2(1);
  pivot = Vector2(0.5f);
  sizeDelta = Vector2(0);
  anchoredPosition = Vector2(0);
}

QUINDLE_REGISTER_COMPONENT(RectTransform)

}  // namespace engine
