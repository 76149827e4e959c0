#pragma once
// RenderSettings: what every scene draws with: the sky material and the main
// (directional) light. See Renderer.h for the render module.
//
// One per Runtime, made on first use (a Runtime service); the static
// functions talk to the current runtime's. The settings outlive scene loads:
// the sky material is shared by all scenes, and a component that changes it
// is expected to restore it when disabled. Whatever is left over, the sky
// loaded from kDefaultSkyboxPath is put back to the file's values at every
// change of scene (its running tweens killed), so each scene starts with its
// own sky however it was reached. A sky given through SetSkybox is the
// caller's to manage and is left alone.
//
// The main light is a directional light given by its rotation: light travels
// along rotation * (0, 0, 1). mainLightDirection() is the unit vector
// pointing the other way, towards the light, which the flat shader dots with
// a face's normal: a positive product lights the face, otherwise it shows its
// shadow colour. The default rotation, Euler (50, -30, 0), sends light down
// and away from a camera at -Z, so tops (+Y), faces turned to such a camera
// (-Z) and faces turned to +X are lit; bottoms, backs and -X faces are in
// shadow.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

class Material;

class RenderSettings {
 public:
  // The asset the sky starts as, loaded on the first skybox() call.
  static constexpr const char* kDefaultSkyboxPath = "materials/Sky.json";

  RenderSettings();
  ~RenderSettings();

  // The sky material; loaded from kDefaultSkyboxPath when none was set (a
  // missing file gives one error line and nullptr, asked again next time only
  // after SetSkybox).
  static std::shared_ptr<Material> skybox();
  static void SetSkybox(std::shared_ptr<Material> material);

  static Quaternion mainLightRotation();
  static void SetMainLightRotation(const Quaternion& rotation);
  // Unit vector towards the light, world space.
  static Vector3 mainLightDirection();
  static Color mainLightColor();
  static void SetMainLightColor(const Color& color);
  static Color ambientLight();
  static void SetAmbientLight(const Color& color);

  // Values every shader sees under `name` (a uniform vec4 or float of that
  // name), for every camera, until changed; a material's own value of the
  // same name wins. For what the whole picture shares, such as an
  // accessibility pattern table.
  static void SetGlobalVector(const std::string& name, const Vector4& value);
  static void SetGlobalFloat(const std::string& name, float value);
  static const std::map<std::string, Vector4>& globalVectors() { return Current().globalVectors_; }
  static const std::map<std::string, float>& globalFloats() { return Current().globalFloats_; }

  // The screen fade: how far (0 to 1) the whole frame is blended towards a
  // colour. The UI renderer draws it last, over every camera and the UI, so
  // a fade hides the HUD and the menus with the scene. 0 (none) until set.
  static void SetScreenCover(const Color& color, float amount);
  static Color screenCoverColor();
  static float screenCover();

  // The current runtime's settings (made on first use); a process-wide one
  // when no runtime exists.
  static RenderSettings& Current();

 private:
  // Puts the loaded sky back to the file's values and kills its tweens;
  // nothing for a sky set through SetSkybox. Run at every scene change.
  static void RestoreSky();
  std::shared_ptr<Material> skybox_;
  std::shared_ptr<Material> skyAsLoaded_;  // the file's values, untouched
  bool skyboxTried_ = false;
  Quaternion lightRotation_;
  Color lightColor_ = Color::White();
  Color ambient_ = Color(0.2f, 0.2f, 0.2f, 1);
  std::map<std::string, Vector4> globalVectors_;
  std::map<std::string, float> globalFloats_;
  Color coverColor_ = Color::Black();
  float cover_ = 0;
};

}  // namespace engine
