/*
 * Finds the particle system on its own object anew at each call and builds a world-space box
 * around that system's particles.
 */
#include "engine/render/ParticleSystemRenderer.h"

#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/render/internal/ParticleSystemInternal.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(ParticleSystemRenderer)

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

ParticleSystem* ParticleSystemRenderer::particleSystem() const {
  return gameObject() ? gameObject()->GetComponent<ParticleSystem>() : nullptr;
}

Bounds ParticleSystemRenderer::bounds() const {
  if (!gameObject()) return Bounds();
  ParticleSystem* ps = particleSystem();
  if (!ps || ps->particleCount() == 0) return Bounds(transform()->position(), Vector3(0));
  // One matrix serves every particle, as all share the simulation space.
  const Matrix4x4 toWorld = ps->simulationToWorld();
  Bounds b;
  bool first = true;
  for (const Particle& p : ParticleSystemInternal::Particles(*ps)) {
    const Vector3 c = Vec::MultiplyPoint3x4(toWorld, p.position);
    // Size 2 at x = 5 spans 4 to 6, likewise on the other axes.
    const Vector3 half(p.startSize * 0.5f);
    // The first particle sets the box outright, so nothing from the default box is included.
    if (first) {
      b.SetMinMax(c - half, c + half);
      first = false;
    } else {
      b.Encapsulate(c - half);
      b.Encapsulate(c + half);
    }
  }
  return b;
}

}  // namespace engine
