#pragma once
// LightFlicker: makes the light on its object flicker: a random intensity
// for a random moment, then the minimum for another, until the component is
// disabled (it then rests at minLightIntensity).
#include "engine/scene/Component.h"

namespace engine {
class Light;
class Task;
}  // namespace engine

class LightFlicker : public engine::Component {
  QUINDLE_COMPONENT(LightFlicker)
 public:
  float minFlickerSpeed = 0.01f;
  float maxFlickerSpeed = 0.1f;
  float minLightIntensity = 0;
  float maxLightIntensity = 1;
  engine::Handle<engine::Light> _light;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;

 private:
  engine::Task Flicker();
};
