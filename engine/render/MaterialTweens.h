#pragma once
// MaterialTweens: tweens of a material's named properties ("_Color",
// "_Emission", ...). Each keeps its material alive while it runs and uses the
// material as its target, so Tweens::Complete(material.get()) or
// Tweens::Kill(material.get()) reach every tween of that material.
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Tween.h"

namespace engine {

class Material;

class MaterialTweens {
 public:
  static Tween Color(const std::shared_ptr<Material>& m, const std::string& property, const engine::Color& to,
                     float duration);
  static Tween Float(const std::shared_ptr<Material>& m, const std::string& property, float to, float duration);
  static Tween Vector(const std::shared_ptr<Material>& m, const std::string& property, const Vector4& to,
                      float duration);
};

}  // namespace engine
