#pragma once
// Light: the scene's directional light. While enabled it sets the main light
// of RenderSettings: it shines along its object's forward axis, with `color`
// scaled by `intensity`. The flat shader shows "_Color" on faces turned
// towards the light, times the light's colour (white at 1, the default,
// leaves the material's colour exact), and "_ColorShadow" on the others,
// which the light does not reach. The light's colour reaches the shaders as
// the global "u_MainLightShade" (1 - colour, so a scene without a light,
// where the global is 0, shows its materials as they are).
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
  void OnDisable() override;

 private:
  void Apply();
};

}  // namespace engine
