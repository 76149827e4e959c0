#include "engine/ui/Image.h"

#include "engine/scene/ComponentRegistry.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Image)

void Image::VisitFields(FieldVisitor& v) {
  Graphic::VisitFields(v);
  v.Field("sprite", sprite);
}

bool Image::HitTest(const Vector2& screenPoint) const {
  if (!Graphic::HitTest(screenPoint)) return false;
  if (!pointerFilter) return true;
  Rect r = screenRect();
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
  }
  out.items.push_back(std::move(item));
}

}  // namespace engine
