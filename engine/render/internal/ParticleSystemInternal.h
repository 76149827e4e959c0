#pragma once
// ParticleSystemInternal: the living particles in place, for the particle
// renderer (and tests), without the copy GetParticles makes. Not for game
// code.
#include <vector>

#include "engine/render/ParticleSystem.h"

namespace engine {

struct ParticleSystemInternal {
  static const std::vector<Particle>& Particles(const ParticleSystem& ps) { return ps.particles_; }
};

}  // namespace engine
