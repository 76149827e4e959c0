/*
 * Lets an image take the pointer only where its sprite is opaque enough. Start loads the sprite's
 * texture and installs a filter on the image; the filter calls IsRaycastLocationValid, which maps
 * the point into the sprite's part of the texture and blends the four nearest texels. If the
 * texture, the image or the mask itself is gone, the point is accepted.
 */
#include "game/ui/AlphaButtonClickMask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(AlphaButtonClickMask)

void AlphaButtonClickMask::Start() {
  Image* image = gameObject()->GetComponent<Image>();
  _image = image;
  if (image && !image->sprite.empty()) _texture = AssetDatabase::Current().Load<Texture>(image->sprite.texturePath);
  if (!_texture || _texture->width() <= 0 || _texture->height() <= 0) {
    Log::Error("AlphaButtonClickMask on '" + gameObject()->name() +
               "' needs an Image whose sprite texture can be read; every point of the image takes the pointer.");
    _texture.reset();
    return;
  }
  // The filter is stored on the image and may outlive this component, so it captures a handle
  // rather than the bare pointer.
  Handle<AlphaButtonClickMask> self(this);
  image->pointerFilter = [self](Vector2 local) {
    const AlphaButtonClickMask* mask = self.Get();
    return !mask || mask->IsRaycastLocationValid(local);
  };
}

bool AlphaButtonClickMask::IsRaycastLocationValid(const Vector2& local) const {
  const Image* image = _image.Get();
  if (!_texture || !image) return true;
  const Vector4& r = image->sprite.uvRect;
  const float u = r.x + local.x * r.z, v = r.y + local.y * r.w;
  // Bilinear alpha, texel centres at half steps; v runs up, rows run down.
  const int w = _texture->width(), h = _texture->height();
  // With w = 4 and u = 0.5, x is 1.5, so texels 1 and 2 weigh half each.
  const float x = u * w - 0.5f, y = (1 - v) * h - 0.5f;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto a = [&](int px, int py) {
    // A neighbour can fall outside, as x0 = -1 at u = 0; clamping repeats the texture's border
    // texel.
    return _texture->GetPixel(std::clamp(px, 0, w - 1), std::clamp(py, 0, h - 1)).a / 255.0f;
  };
  const float top = a(x0, y0) * (1 - fx) + a(x0 + 1, y0) * fx;
  const float bottom = a(x0, y0 + 1) * (1 - fx) + a(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy > kAlphaThreshold;
}
