/*
 * Builds tweens that read a named material property through one lambda and write each new value
 * back through another, with the raw pointer as the target they are found by.
 */
#include "engine/render/MaterialTweens.h"

#include "engine/core/Tweens.h"
#include "engine/render/Material.h"

namespace engine {

// A null material gives an empty tween: callers chain options on it safely.
Tween MaterialTweens::Color(const std::shared_ptr<Material>& m, const std::string& p, const engine::Color& to,
                            float d) {
  if (!m) return Tween();
  // m and p are captured by value because both are references to the caller's objects, which may
  // be gone by the time the tween runs.
  return Tweens::To([m, p] { return m->GetColor(p); }, [m, p](const engine::Color& c) { m->SetColor(p, c); }, to, d)
      .SetTarget(m.get());
}

Tween MaterialTweens::Float(const std::shared_ptr<Material>& m, const std::string& p, float to, float d) {
  if (!m) return Tween();
  return Tweens::To([m, p] { return m->GetFloat(p); }, [m, p](float v) { m->SetFloat(p, v); }, to, d)
      .SetTarget(m.get());
}

Tween MaterialTweens::Vector(const std::shared_ptr<Material>& m, const std::string& p, const Vector4& to, float d) {
  if (!m) return Tween();
  return Tweens::To([m, p] { return m->GetVector(p); }, [m, p](const Vector4& v) { m->SetVector(p, v); }, to, d)
      .SetTarget(m.get());
}

}  // namespace engine
