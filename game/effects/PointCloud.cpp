/*
 * Replaces a mesh's surface with particles placed at sampled points. Awake hides the renderer,
 * collects the points in uniquePoints and schedules Initialize, which emits one particle per
 * point, moves and colours them, and writes them back. Update only turns the object. The points
 * stay in mesh-local coordinates throughout, and the two static counters are shared by all clouds.
 */
#include "game/effects/PointCloud.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(PointCloud)

void PointCloud::VisitFields(FieldVisitor& v) {
  v.Field("sampleDensity", sampleDensity);
  v.Field("sampleFacesByArea", sampleFacesByArea);
  v.Field("includeVertices", includeVertices);
  v.Field("pointSize", pointSize);
  v.Field("tint", tint);
  v.Field("hueJitter", hueJitter);
  v.Field("spinDegreesPerSecond", spinDegreesPerSecond);
}

Color PointCloud::PointColor() const {
  if (tint.a <= 0) return Color::HSVToRGB(Random::SharedRange(0.6f, 0.7f), Random::SharedRange(0.8f, 1.0f), 1);
  float h = 0, sat = 0, val = 0;
  Color::RGBToHSV(tint, h, sat, val);
  // Adding 1 keeps the value positive before the wrap: hue 0.01 with a jitter of -0.02 becomes
  // 0.99, not -0.01.
  h = std::fmod(h + Random::SharedRange(-hueJitter, hueJitter) + 1.0f, 1.0f);
  return Color::HSVToRGB(h, sat * Random::SharedRange(0.85f, 1.0f), val * Random::SharedRange(0.9f, 1.0f));
}

void PointCloud::Update() {
  if (spinDegreesPerSecond == 0) return;
  Transform* t = transform();
  // Multiplied on the right, so the turn is about the object's own Y axis.
  t->SetLocalRotation(t->localRotation() * Rotation::AngleAxis(spinDegreesPerSecond * Time::deltaTime(), Vector3(0, 1, 0)));
}

// Sides 3, 4 and 5 give s = 6 and an area of sqrt(6 * 3 * 2 * 1) = 6, so a density of 2.5 yields
// 15 samples. Truncation means a triangle whose area times density is below 1 gets none.
int PointCloud::SampleCount(const Vector3& A, const Vector3& B, const Vector3& C, float density, bool byArea) {
  if (!byArea) return static_cast<int>(density);
  const float a = glm::length(A - B), b = glm::length(B - C), c = glm::length(C - A);
  const float s = (a + b + c) / 2;
  // Rounding can make the product slightly negative for a degenerate triangle.
  const float area = std::sqrt(std::max(s * (s - a) * (s - b) * (s - c), 0.0f));
  return static_cast<int>(area * density);
}

void PointCloud::Awake() {
  MeshFilter* filter = gameObject()->GetComponent<MeshFilter>();
  mesh = filter ? filter->mesh() : nullptr;
  if (auto* r = gameObject()->GetComponent<MeshRenderer>()) r->set_enabled(false);
  uniquePoints.clear();
  if (mesh) {
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    if (includeVertices) uniquePoints.insert(v.begin(), v.end());
    // The bound skips an incomplete triangle at the end of the index list.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      // An index outside the vertex array yields the origin instead of reading past the end.
      const auto corner = [&](size_t k) { return static_cast<size_t>(t[k]) < v.size() ? v[t[k]] : Vector3(0); };
      const Vector3 A = corner(i), B = corner(i + 1), C = corner(i + 2);
      const int n = SampleCount(A, B, C, sampleDensity, sampleFacesByArea);
      // k advances only when a draw is accepted, so n samples are taken however many are rejected.
      // Accepted pairs give three weights that are not negative and sum to 1, which spreads the
      // points evenly over the triangle; 0.7 and 0.6 would be drawn again.
      for (int k = 0; k < n;) {
        const float r1 = Random::SharedValue(), r2 = Random::SharedValue();
        if (r1 + r2 > 1) continue;  // outside the triangle: draw again
        uniquePoints.insert(r1 * A + r2 * B + (1 - r1 - r2) * C);
        ++k;
      }
    }
  } else {
    Log::Warning("PointCloud " + gameObject()->name() + ": no mesh; the cloud is empty");
  }
  // Counted from the set, so duplicates are already gone and the total can be lower than the
  // samples taken.
  numUniquePoints = static_cast<int32_t>(uniquePoints.size());
  // The callback runs later, so it holds a handle and checks it rather than keeping a raw pointer
  // to this object.
  Handle<PointCloud> self(this);
  Tweens::DelayedCall(Random::SharedRange(0.2f, 1.0f), [self] {
    if (self) self->Initialize();
  }, false).SetLink(self);
}

void PointCloud::Initialize() {
  globalParticleCount += numUniquePoints;
  // Zero marks the start of a batch. With three clouds the first sets 3 and leaves 2, the next
  // leaves 1, and the third reaches 0 and logs.
  if (numObjectsToInitLeft == 0)
    numObjectsToInitLeft = static_cast<int32_t>(Runtime::Current()->scenes().FindObjectsOfType<PointCloud>().size());
  if (--numObjectsToInitLeft <= 0) Log::Info("Global number of particles: " + std::to_string(globalParticleCount));

  ParticleSystem* system = gameObject()->GetComponent<ParticleSystem>();
  particleSystemCloud = Handle<ParticleSystem>(system);
  if (!system) {
    Log::Warning("PointCloud " + gameObject()->name() + ": no particle system to show the cloud");
    return;
  }
  // Particles the system made on its own (playing on awake) would take the
  // cloud's slots.
  system->Clear();
  // These settings come before Emit so that the emitted particles start with them and the limit
  // has room for one per point.
  system->main.startSpeed = 0;
  system->main.startLifetime = std::numeric_limits<float>::max();
  system->main.maxParticles = numUniquePoints;
  system->Emit(numUniquePoints);
  system->GetParticles(particles);
  system->Play();

  // Divides out the object's own x scale: a pointSize of 0.1 at scale 2 gives 0.05, which the
  // scale brings back to 0.1.
  const float size = pointSize / transform()->localScale().x;
  size_t k = 0;
  for (const Vector3& point : uniquePoints) {
    // The system may hand back fewer particles than there are points; the remaining points are
    // then left out.
    if (k >= particles.size()) break;
    Particle& p = particles[k++];
    p.position = point;
    p.startSize = size;
    const Color shade = PointColor();
    // Multiplies the shade into the particle's existing colour; the factor 1 leaves its alpha
    // alone, so the alpha of tint never reaches the particle.
    p.startColor = (p.startColor.ToColor() * Color(shade.r, shade.g, shade.b, 1)).ToColor32();
  }
  system->SetParticles(particles, numUniquePoints);
}
