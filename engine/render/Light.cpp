/*
 * Pushes the light's rotation, scaled colour and derived shade into RenderSettings on enable and
 * on each LateUpdate, so changed fields take effect without a setter.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Light)

namespace {
constexpr const char* kShade = "u_MainLightShade";
}

void Light::Apply() {
  RenderSettings::SetMainLightRotation(transform()->rotation());
  const Color lit(color.r * intensity, color.g * intensity, color.b * intensity, color.a);
  RenderSettings::SetMainLightColor(lit);
  // Clamped to 0..1: channel 0.8 at intensity 0.5 gives 0.4, shade 0.6; from 1 upwards the shade
  // is 0.
  auto shade = [](float c) { return 1.0f - std::clamp(c, 0.0f, 1.0f); };
  RenderSettings::SetGlobalVector(kShade, Vector4(shade(lit.r), shade(lit.g), shade(lit.b), 0));
}

// The rotation stays as last set.
void Light::OnDisable() {
  // The next scene's light, or none: materials as they are.
  RenderSettings::SetMainLightColor(Color::White());
  RenderSettings::SetGlobalVector(kShade, Vector4(0));
}

}  // namespace engine
