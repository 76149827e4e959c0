#pragma once
// Image: a rectangle of colour, optionally textured by a sprite. Part of the
// UI module (see UIDrawList.h for the overview; Graphic.h for colour, alpha
// and hit tests).
#include <functional>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

class Image final : public Graphic {
  QUINDLE_COMPONENT(Image)
 public:
  Sprite sprite;
  // Rounded corners, in canvas units (0: square). A flat image only; a
  // sprite draws its own shape. Clamped to half the shorter side, so a
  // large radius gives a pill or a circle.
  float cornerRadius = 0;
  // Optional hit-test filter, set from code (an alpha-masked button, a round
  // button): called with the point in the rect's own fractions, (0,0) at its
  // bottom-left corner and (1,1) at its top right; false lets the point pass
  // through to whatever lies behind. Unset: the whole rect takes hits.
  std::function<bool(Vector2 localPoint)> pointerFilter;

  void VisitFields(FieldVisitor& v) override;
  bool HitTest(const Vector2& screenPoint) const override;
  void AppendDrawItems(UIDrawList& out, float alpha) const override;
};

}  // namespace engine
