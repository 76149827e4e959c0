/*
 * Turns the component's rectangle into quads for the draw list and answers whether a screen point
 * hits it. Both jobs start from screenRect(), asked for afresh on each call, so neither relies on
 * the other having run. Drawing takes one of three forms: a textured quad, a plain quad, or up to
 * nine disc quads.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Canvas.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Image)

void Image::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("sprite", sprite);
  v.Field("cornerRadius", cornerRadius);
}

bool Image::HitTest(const Vector2& screenPoint) const {
  if (!Graphic::HitTest(screenPoint)) return false;
  if (!pointerFilter) return true;
  Rect r = screenRect();
  // In a 200x80 rect at (100, 20), the point (150, 40) becomes (0.25, 0.25).
  Vector2 local((screenPoint.x - r.x) / r.width, (screenPoint.y - r.y) / r.height);
  return pointerFilter(local);
}

void Image::AppendDrawItems(UIDrawList& out, float alpha) const {
  Rect r = screenRect();
  if (r.width <= 0 || r.height <= 0) return;
  UIDrawItem item;
  item.min = Vector2(r.xMin(), r.yMin());
  item.max = Vector2(r.xMax(), r.yMax());
  item.color = DrawColor(alpha);
  if (!sprite.empty()) {
    item.kind = UITextureKind::Sprite;
    item.texturePath = sprite.texturePath;
    item.uvMin = Vector2(sprite.uvRect.x, sprite.uvRect.y);
    item.uvMax = item.uvMin + Vector2(sprite.uvRect.z, sprite.uvRect.w);
    out.items.push_back(std::move(item));
    return;
  }
  const Canvas* canvas = Canvas::Of(gameObject());
  // cornerRadius 30 at scale 2 on a 200x80 rect gives min(60, 40) = 40; the two inner ys then
  // coincide, so the middle row is empty and six quads remain.
  const float radius =
      std::min(cornerRadius * (canvas ? canvas->scaleFactor() : 1.0f), 0.5f * std::min(r.width, r.height));
  // Below half a pixel, or with a negative cornerRadius, the item goes out as a plain quad.
  if (radius < 0.5f) {
    out.items.push_back(std::move(item));
    return;
  }
  // Nine quads over the disc texture: its quarters in the corners, its
  // opaque middle (u or v = 0.5) along the edges and inside.
  item.kind = UITextureKind::Disc;
  const float xs[4] = {r.xMin(), r.xMin() + radius, r.xMax() - radius, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + radius, r.yMax() - radius, r.yMax()};
  const float us[4] = {0, 0.5f, 0.5f, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // a pill's empty middle column or row
      UIDrawItem q = item;
      q.min = Vector2(xs[i], ys[j]);
      q.max = Vector2(xs[i + 1], ys[j + 1]);
      q.uvMin = Vector2(us[i], us[j]);
      q.uvMax = Vector2(us[i + 1], us[j + 1]);
      out.items.push_back(std::move(q));
    }
}

}  // namespace engine
