#pragma once
// Skybox: a camera's own sky. On a camera's object, enabled and with a
// material, it replaces RenderSettings::skybox() for that camera when the
// camera clears to the sky. See Renderer.h for the render module.
#include <memory>

#include "engine/scene/Component.h"

namespace engine {

class Material;

class Skybox final : public Component {
  QUINDLE_COMPONENT(Skybox)
 public:
  std::shared_ptr<Material> material;

  // The sky `camera` draws: its enabled Skybox's material, else the scene's.
  static std::shared_ptr<Material> For(const Camera& camera);

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
