/*
 * Keeps the sky material and the main light for the current runtime. The sky is loaded on demand
 * and the light is stored as a rotation, from which its direction is worked out at each call.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/scene/AssetDatabase.h"

namespace engine {

RenderSettings::RenderSettings() : lightRotation_(Rotation::Euler(50, -30, 0)) {}
RenderSettings::~RenderSettings() = default;

RenderSettings& RenderSettings::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    static RenderSettings fallback;
    return fallback;
  }
  if (auto* s = rt->Service<RenderSettings>()) return *s;
  return *rt->SetService(std::make_unique<RenderSettings>());
}

std::shared_ptr<Material> RenderSettings::skybox() {
  RenderSettings& s = Current();
  if (!s.skybox_ && !s.skyboxTried_) {
    // Set before the load, so a failed one counts too: later calls return nullptr without asking
    // the database again.
    s.skyboxTried_ = true;
    s.skybox_ = AssetDatabase::Current().Load<Material>(kDefaultSkyboxPath);
  }
  return s.skybox_;
}

void RenderSettings::SetSkybox(std::shared_ptr<Material> material) {
  RenderSettings& s = Current();
  s.skybox_ = std::move(material);
  // A null material clears the flag, so the next skybox() call loads the default sky again instead
  // of leaving the sky empty.
  s.skyboxTried_ = s.skybox_ != nullptr;
}

Quaternion RenderSettings::mainLightRotation() { return Current().lightRotation_; }
void RenderSettings::SetMainLightRotation(const Quaternion& rotation) {
  Current().lightRotation_ = Rotation::Normalize(rotation);
}
Vector3 RenderSettings::mainLightDirection() { return -Rotation::Forward(Current().lightRotation_); }
Color RenderSettings::mainLightColor() { return Current().lightColor_; }
void RenderSettings::SetMainLightColor(const Color& color) { Current().lightColor_ = color; }
Color RenderSettings::ambientLight() { return Current().ambient_; }
void RenderSettings::SetAmbientLight(const Color& color) { Current().ambient_ = color; }

}  // namespace engine
