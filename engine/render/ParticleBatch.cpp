/*
 * Copies the living particles out of the system and appends a camera-facing quad for each to
 * parallel vertex arrays, four vertices and six indices apiece, which the caller then reads
 * through quads().
 */
#include "engine/render/ParticleBatch.h"

namespace engine {

int ParticleBatch::Build(const ParticleSystem& system, const Vector3& right, const Vector3& up) {
  const int count = system.GetParticles(particles_);
  if (count == 0) return 0;
  quads_ = {};
  const Vector3 normal = -glm::cross(right, up);
  for (const Particle& particle : particles_) {
    const Vector3 centre = system.ParticleWorldPosition(particle);
    const float half = particle.startSize * 0.5f;
    const Vector3 dx = right * half, dy = up * half;
    // Read before the corners go in, so the indices name the four vertices added next: the second
    // particle has base 4 and indices 4, 5, 6, 4, 6, 7.
    const uint32_t base = static_cast<uint32_t>(quads_.positions.size());
    quads_.positions.insert(quads_.positions.end(),
                            {centre - dx - dy, centre - dx + dy, centre + dx + dy, centre + dx - dy});
    quads_.uvs.insert(quads_.uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    const Color32 c = particle.startColor;
    quads_.colors.insert(quads_.colors.end(), 4, glm::u8vec4(c.r, c.g, c.b, c.a));
    quads_.normals.insert(quads_.normals.end(), 4, normal);
    quads_.indices.insert(quads_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return count;
}

}  // namespace engine
