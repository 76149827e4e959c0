#pragma once
// CopyColorFromParent: keeps a particle system's material colours ("_Color"
// and "_ColorShadow") equal to those of its parent object's material, once
// on the first frame and/or every frame. Disables itself when the object has
// no parent with a "_Color" material, or no particle system with a particle
// renderer.
#include <memory>

#include "engine/scene/Component.h"

namespace engine {
class Material;
class ParticleSystem;
class ParticleSystemRenderer;
}  // namespace engine

class CopyColorFromParent : public engine::Component {
  QUINDLE_COMPONENT(CopyColorFromParent)
 public:
  bool _CopyOnStart = false;
  bool _CopyOnUpdate = true;
  // Unit local scale, and particles that scale with this object only.
  bool _FixScale = true;
  engine::Handle<engine::ParticleSystem> _particleSystem;
  engine::Handle<engine::ParticleSystemRenderer> _particleSystemRendener;
  std::shared_ptr<engine::Material> _parentMaterial;

  // Copies the two colours once.
  void Copy();

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};
