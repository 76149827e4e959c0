/*
 * Keeps the sky, main light, ambient colour, global shader values and screen fade of the current
 * runtime. The sky is loaded on demand together with a snapshot of its values, and a scene change
 * hook copies that snapshot back into the same material. Giving a sky through SetSkybox drops the
 * snapshot, which is what turns the restoring off.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneManager.h"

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
  RenderSettings* made = rt->SetService(std::make_unique<RenderSettings>());
  // Added only where the service is made, so a runtime gets this hook once; the fallback object
  // has none.
  rt->scenes().AddSceneChangeHook([] { RestoreSky(); });
  return *made;
}

std::shared_ptr<Material> RenderSettings::skybox() {
  RenderSettings& s = Current();
  if (!s.skybox_ && !s.skyboxTried_) {
    // Set before the load, so a missing file is not tried again at each call.
    s.skyboxTried_ = true;
    s.skybox_ = AssetDatabase::Current().Load<Material>(kDefaultSkyboxPath);
    // Taken before the material is handed out, while it still holds the loaded values.
    if (s.skybox_) s.skyAsLoaded_ = std::make_shared<Material>(*s.skybox_);
  }
  return s.skybox_;
}

void RenderSettings::SetSkybox(std::shared_ptr<Material> material) {
  RenderSettings& s = Current();
  s.skybox_ = std::move(material);
  s.skyAsLoaded_.reset();
  // SetSkybox(nullptr) clears the flag too, so the next skybox() call loads the default sky again.
  s.skyboxTried_ = s.skybox_ != nullptr;
}

void RenderSettings::RestoreSky() {
  RenderSettings& s = Current();
  if (!s.skybox_ || !s.skyAsLoaded_) return;
  // A tween of the scene that is going would go on writing into the next.
  Tweens::Kill(s.skybox_.get());
  *s.skybox_ = *s.skyAsLoaded_;
}

Quaternion RenderSettings::mainLightRotation() { return Current().lightRotation_; }
void RenderSettings::SetMainLightRotation(const Quaternion& rotation) {
  Current().lightRotation_ = Rotation::Normalize(rotation);
}
// With no rotation light travels along (0, 0, 1), and this returns (0, 0, -1), back towards the
// light.
Vector3 RenderSettings::mainLightDirection() { return -Rotation::Forward(Current().lightRotation_); }
Color RenderSettings::mainLightColor() { return Current().lightColor_; }
void RenderSettings::SetMainLightColor(const Color& color) { Current().lightColor_ = color; }
Color RenderSettings::ambientLight() { return Current().ambient_; }
void RenderSettings::SetAmbientLight(const Color& color) { Current().ambient_ = color; }
void RenderSettings::SetGlobalVector(const std::string& name, const Vector4& value) {
  Current().globalVectors_[name] = value;
}
void RenderSettings::SetGlobalFloat(const std::string& name, float value) { Current().globalFloats_[name] = value; }

void RenderSettings::SetScreenCover(const Color& color, float amount) {
  RenderSettings& s = Current();
  s.coverColor_ = color;
  s.cover_ = amount < 0 ? 0 : (amount > 1 ? 1 : amount);
}
Color RenderSettings::screenCoverColor() { return Current().coverColor_; }
float RenderSettings::screenCover() { return Current().cover_; }

}  // namespace engine
