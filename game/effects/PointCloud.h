#pragma once
// PointCloud: an object drawn as points of light in place of its solid
// surface. When created it hides the mesh renderer and samples points on the
// mesh surface (its vertices, plus random points per triangle, by area or a
// fixed count); between 0.2 and 1 s later it puts a still particle with an
// endless lifetime on every point, each in its own shade of blue. The object's
// particle system should simulate in local space so mesh-local positions land
// on the object.
//
// The look a scene gives it (the defaults keep the plain cloud): `tint` (alpha
// above 0) colours the points in shades around one colour instead of the
// blues; `pointSize` is each point's size in world units; `includeVertices`
// off leaves out the mesh's own vertices, which crowd in rings where a mesh
// is dense (a sphere's poles), so that the points spread evenly; and the
// cloud turns slowly about its up axis at `spinDegreesPerSecond`.
//
// The counters are process-wide: the first cloud of a batch of start-ups
// counts the clouds in the scene, the last one to start logs
// "Global number of particles: N" (all clouds since the start of the run).
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "game/core/GameStatic.h"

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

  static inline GameStatic<int32_t> globalParticleCount{0};
  static inline GameStatic<int32_t> numObjectsToInitLeft{0};

  float sampleDensity = 1;
  bool sampleFacesByArea = true;
  bool includeVertices = true;
  float pointSize = 0.1f;                      // world units
  engine::Color tint = engine::Color(0, 0, 0, 0);  // alpha 0: the plain blues
  float hueJitter = 0.02f;                     // +- hue around `tint`, 0..1 turn
  float spinDegreesPerSecond = 0;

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

  // The colour of one point: a shade around `tint`, or the plain blues.
  engine::Color PointColor() const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
};
