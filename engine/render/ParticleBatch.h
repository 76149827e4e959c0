#pragma once
// ParticleBatch: a particle system's live particles as one mesh of squares
// facing the camera, drawn by the forward renderer in one call. CPU side only
// (the renderer uploads the result); engine only.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/gl/GpuMesh.h"

namespace engine {

class ParticleBatch {
 public:
  // Rebuilds quads() from `system`'s live particles: per particle a square of
  // side startSize (world units) around its world position, spanned by the
  // camera's world `right` and `up` axes, in its startColor, uvs 0..1.
  // Returns the number of particles (0: nothing to draw, quads() untouched).
  int Build(const ParticleSystem& system, const Vector3& right, const Vector3& up);
  const gl::MeshArrays& quads() const { return quads_; }

 private:
  std::vector<Particle> particles_;
  gl::MeshArrays quads_;
};

}  // namespace engine
