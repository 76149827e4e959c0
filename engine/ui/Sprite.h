#pragma once
// Sprite: a region of a texture that an Image draws. Part of the UI module.
// Data only: the renderer resolves `texturePath` to a texture it loads; the
// UI never opens the file. An empty path draws a flat colour.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Field.h"

namespace engine {

struct Sprite {
  std::string texturePath;     // asset path, e.g. "textures/SwipeHand.png"
  Vector4 uvRect{0, 0, 1, 1};  // x, y, width, height in texture coordinates (origin bottom left)

  bool empty() const { return texturePath.empty(); }
  void VisitFields(FieldVisitor& v) {
    v.Field("texturePath", texturePath);
    v.Field("uvRect", uvRect);
  }
};

}  // namespace engine
