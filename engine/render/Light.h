#pragma once
// Light: the scene's directional light. While enabled it sets the main light
// of RenderSettings: it shines along its object's forward axis, with `color`.
// The flat shader shows "_Color" on faces turned towards the light and
// "_ColorShadow" on the others.
#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class Light final : public Component {
  QUINDLE_COMPONENT(Light)
 public:
  Color color = Color::White();
  // Scales `color` (alpha kept) in the main light colour.
  float intensity = 1;
  void VisitFields(FieldVisitor& v) override {
    v.Field("color", color);
    v.Field("intensity", intensity);
  }
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }

 private:
  void Apply();
};

}  // namespace engine
