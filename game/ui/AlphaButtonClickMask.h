#pragma once
// AlphaButtonClickMask: only the opaque pixels of an image button take the
// pointer. The image's sprite texture is read once on the first frame; a
// pointer over a texel of alpha 0.1 or less passes through to what lies
// behind. Without a readable texture the image keeps taking every hit and
// one error line says why.
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Image;
class Texture;
}  // namespace engine

class AlphaButtonClickMask : public engine::Component {
  QUINDLE_COMPONENT(AlphaButtonClickMask)
 public:
  engine::Handle<engine::Image> _image;

  // The pointer filter: `local` in the image rect's fractions ((0, 0) bottom
  // left, (1, 1) top right).
  bool IsRaycastLocationValid(const engine::Vector2& local) const;

  static constexpr float kAlphaThreshold = 0.1f;

  void Start() override;

 private:
  std::shared_ptr<engine::Texture> _texture;
};
