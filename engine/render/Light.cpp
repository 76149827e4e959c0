/*
 * Pushes the object's rotation and intensity-scaled colour into RenderSettings on enabling and
 * again in each LateUpdate, picking up earlier changes.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Light)

void Light::Apply() {
  RenderSettings::SetMainLightRotation(transform()->rotation());
  RenderSettings::SetMainLightColor(Color(color.r * intensity, color.g * intensity, color.b * intensity, color.a));
}

}  // namespace engine
