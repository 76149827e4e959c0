/*
 * Runs one coroutine from Start that alternates the light between a random intensity and the
 * minimum, drawing a new random wait after each change.
 */
#include "game/ui/LightFlicker.h"

#include "engine/core/Random.h"
#include "engine/core/Task.h"
#include "engine/render/Light.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LightFlicker)

void LightFlicker::VisitFields(FieldVisitor& v) {
  v.Field("minFlickerSpeed", minFlickerSpeed);
  v.Field("maxFlickerSpeed", maxFlickerSpeed);
  v.Field("minLightIntensity", minLightIntensity);
  v.Field("maxLightIntensity", maxLightIntensity);
}

void LightFlicker::Start() {
  _light = gameObject()->GetComponent<Light>();
  StartCoroutine(Flicker());
}

Task LightFlicker::Flicker() {
  // Tested only at the top of a cycle, so the loop ends after the dim half, with the light at its
  // minimum.
  while (enabled()) {
    if (Light* l = _light.Get()) l->intensity = Random::SharedRange(minLightIntensity, maxLightIntensity);
    co_await WaitForSeconds(Random::SharedRange(minFlickerSpeed, maxFlickerSpeed));
    // Looked up again because the light may have gone during the wait.
    if (Light* l = _light.Get()) l->intensity = minLightIntensity;
    co_await WaitForSeconds(Random::SharedRange(minFlickerSpeed, maxFlickerSpeed));
  }
}
