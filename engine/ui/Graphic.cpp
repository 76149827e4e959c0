/*
 * Gives drawable UI elements their shared base: a rectangle taken from the object's RectTransform,
 * a colour mixed from own colour, tint and group alpha, and a plain rectangle hit test. Nothing is
 * cached, so each call looks the components up again.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Graphic::VisitFields(FieldVisitor& v) {
  v.Field("color", color_);
  v.Field("raycastTarget", raycastTarget);
}

void Graphic::Awake() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
  return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

Color Graphic::DrawColor(float groupAlpha) const {
  Color c = color_ * tint_;
  c.a *= groupAlpha;
  return c;
}

Canvas* Graphic::canvas() const { return Canvas::Of(gameObject()); }

Rect Graphic::screenRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->screenRect() : Rect();
}

bool Graphic::HitTest(const Vector2& screenPoint) const {
  Rect r = screenRect();
  // An empty rect takes no hits; Image::HitTest relies on this when it divides by the width and
  // height.
  return r.width > 0 && r.height > 0 && r.Contains(screenPoint);
}

}  // namespace engine
