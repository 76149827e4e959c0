#pragma once
// PointCloud: shows an object as a cloud of glowing points instead of a solid
// mesh. When created it hides the mesh renderer and samples points on the
// mesh surface (its vertices, plus random points per triangle, by area or a
// fixed count); between 0.2 and 1 s later it places one motionless particle
// that never dies at each point, tinted in random shades of blue. The object's
// particle system should simulate in local space so mesh-local positions land
// on the object.
//
// The counters are process-wide: the first cloud of a batch of start-ups
// counts the clouds in the scene, the last one to start logs
// "Global number of particles: N" (all clouds since the start of the run).
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace engine {
class Mesh;
}

class PointCloud : public engine::Component {
  QUINDLE_COMPONENT(PointCloud)
 public:
  // Points exactly equal in all three coordinates are one point.
  struct PointOrder {
    bool operator()(const engine::Vector3& a, const engine::Vector3& b) const {
      return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }
  };

  static inline int32_t globalParticleCount = 0;
  static inline int32_t numObjectsToInitLeft = 0;

  float sampleDensity = 1;
  bool sampleFacesByArea = true;

  std::shared_ptr<engine::Mesh> mesh;
  std::set<engine::Vector3, PointOrder> uniquePoints;
  int32_t numUniquePoints = 0;
  engine::Handle<engine::ParticleSystem> particleSystemCloud;
  std::vector<engine::Particle> particles;

  // Samples of one triangle with corners a, b, c (Heron's area x density, or
  // the density alone, truncated).
  static int SampleCount(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                         float density, bool byArea);

  // Places the particles (scheduled by Awake).
  void Initialize();
  // Does nothing; nothing calls it.
  void UpdateParticleSystem() {}

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
};
