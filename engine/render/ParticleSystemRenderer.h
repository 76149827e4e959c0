#pragma once
// ParticleSystemRenderer: draws the particles of the ParticleSystem on the
// same object, each a camera-facing square of the particle's size tinted by
// its colour, with the renderer's material. See Renderer.h.
#include "engine/render/Renderer.h"

namespace engine {

class ParticleSystem;

class ParticleSystemRenderer final : public Renderer {
  QUINDLE_COMPONENT(ParticleSystemRenderer)
 public:
  ~ParticleSystemRenderer() override;

  // The particle system drawn, or nullptr.
  ParticleSystem* particleSystem() const;
  // The box around every particle (each grown by half its size) in world
  // space; without particles a box of size 0 at the object's position.
  Bounds bounds() const override;
};

}  // namespace engine
