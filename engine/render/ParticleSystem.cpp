/*
 * Simulates particles on the CPU and keeps their number within limits. Update hands the frame's
 * time to Simulate, which ages and moves the living, then turns the emission rate into a whole
 * number for Emit. Each new particle gets a world-space point and heading from SampleShape, which
 * EmitOne converts to the simulation space that particles_ is kept in. Whatever changes the number
 * of particles must be followed by Recount, because Room reads the budget shared with the
 * runtime's other systems.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleBudget.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(ParticleSystem)

void ParticleSystem::MainModule::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("loop", loop);
  v.Field("startLifetime", startLifetime);
  v.Field("startSpeed", startSpeed);
  v.Field("startSize", startSize);
  v.Field("startColor", startColor);
  v.Field("maxParticles", maxParticles);
  v.Field("simulationSpace", simulationSpace);
  v.Field("scalingMode", scalingMode);
  v.Field("playOnAwake", playOnAwake);
}

void ParticleSystem::EmissionModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("rateOverTime", rateOverTime);
}

void ParticleSystem::ShapeModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("shapeType", shapeType);
  v.Field("radius", radius);
  v.Field("angle", angle);
  v.Field("boxSize", boxSize);
  v.Field("mesh", mesh);
  v.Field("meshRenderer", meshRenderer);
}

void ParticleSystem::VelocityOverLifetimeModule::VisitFields(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("x", x);
  v.Field("y", y);
  v.Field("z", z);
  v.Field("space", space);
}

// Without a current runtime budget_ stays null, and only the system's own limits apply.
ParticleSystem::ParticleSystem() {
  if (Runtime* rt = Runtime::Current()) budget_ = &rt->ServiceOrAdd<ParticleBudget>();
}

ParticleSystem::~ParticleSystem() {
  // Gives back counted_, the figure the budget last heard, so exactly this system's share leaves
  // the shared sum.
  if (budget_) budget_->Change(-static_cast<int64_t>(counted_));
}

// Reports only the difference: 40 counted and 25 held now sends -15. The casts to signed come
// before the subtraction because a shrinking count must give a negative number. A call with
// nothing changed sends 0, so an extra call does no harm.
void ParticleSystem::Recount() {
  if (budget_) budget_->Change(static_cast<int64_t>(particles_.size()) - static_cast<int64_t>(counted_));
  counted_ = particles_.size();
}

void ParticleSystem::Awake() {
  auto clamp = [&](const char* field, float& value, float most, const char* unit) {
    const float sane = std::clamp(value, 0.0f, most);
    // In range, std::clamp hands back the very same value, so the exact comparison holds and
    // nothing is logged. A lifetime of 900 becomes 600, a rate of -1 becomes 0.
    if (sane == value) return;
    Log::Warning("ParticleSystem " + (gameObject() ? gameObject()->name() : std::string("?")) + ": " + field + " " +
                 std::to_string(value) + " is outside 0 to " + std::to_string(static_cast<int>(most)) + unit +
                 "; it is clamped to " + std::to_string(sane));
    value = sane;
  };
  clamp("main.startLifetime", main.startLifetime, kMaxLifetime, " seconds");
  clamp("main.duration", main.duration, kMaxDuration, " seconds");
  clamp("emission.rateOverTime", emission.rateOverTime, kMaxRate, " a second");
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  v.Field("main", main);
  v.Field("emission", emission);
  v.Field("shape", shape);
  v.Field("velocityOverLifetime", velocityOverLifetime);
}

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
  if (!withChildren || !gameObject()) return {this};
  return gameObject()->GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* ps : Targets(withChildren)) {
    // A system already playing keeps its place in the cycle and its carried fraction; only a fresh
    // start resets them.
    if (!ps->playing_) {
      ps->time_ = 0;
      ps->emitCarry_ = 0;
    }
    ps->playing_ = true;
    ps->emitting_ = true;
  }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  for (ParticleSystem* ps : Targets(withChildren)) {
    ps->playing_ = false;
    ps->emitting_ = false;
    ps->emitCarry_ = 0;
    // Particles left by StopEmitting still age, since Simulate moves the living whether or not the
    // system plays.
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps->particles_.clear();
    ps->Recount();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* ps : Targets(withChildren)) {
    ps->particles_.clear();
    ps->Recount();
  }
}

int ParticleSystem::Room() const {
  // The floor of 0 covers a limit lowered below the present count: 130 held under a limit of 100
  // gives 0, not -30.
  const int own = std::max(std::min(main.maxParticles, kMaxParticles) - particleCount(), 0);
  return budget_ ? static_cast<int>(std::min<int64_t>(own, budget_->room())) : own;
}

void ParticleSystem::Emit(int count) {
  // Room is read once, before the loop, because the budget hears of the new particles only in
  // Recount. A negative count runs no iteration.
  for (int i = std::min(count, Room()); i > 0; --i) EmitOne();
  Recount();
}

void ParticleSystem::OnEnable() {
  // Acts on this system alone; a system on a child object answers to its own playOnAwake.
  if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() { Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear); }

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Simulate(float dt) {
  // A negative step would lengthen lifetimes and move particles backwards.
  if (dt < 0) dt = 0;
  // Age and move the living.
  const Vector3 extra = VelocityOverLifetimeInSimulationSpace();
  // Closes the gaps in place: kept never passes i, so a write never hits a particle not yet read,
  // and the oldest stay first.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) continue;
    p.position += (p.velocity + extra) * dt;
    particles_[kept++] = p;
  }
  particles_.resize(kept);
  // Must come before emission, so that Room already counts the places of the particles that just
  // died.
  Recount();

  // Emit.
  if (emitting_) {
    float emitDt = dt;
    time_ += dt;
    if (time_ >= main.duration) {
      if (main.loop) {
        // A cycle of 5 s at 4.9 s with a step of 0.3 s wraps to 0.2 s and still emits for the full
        // step. A duration of 0 is kept from fmod, which would give NaN.
        time_ = main.duration > 0 ? std::fmod(time_, main.duration) : 0;
      } else {
        // Only the part of the step inside the cycle emits: with the same numbers, 0.3 - (5.2 - 5)
        // leaves 0.1 s.
        emitDt = std::max(0.0f, dt - (time_ - main.duration));
        time_ = main.duration;
        emitting_ = false;
      }
    }
    if (emission.enabled && emission.rateOverTime > 0) {
      // Whole particles now, the fraction carried; what finds no room is
      // dropped. A rate too large for a float carries nothing.
      emitCarry_ += emission.rateOverTime * emitDt;
      // At 10 a second, a step of 0.25 s makes 2.5: two particles now and 0.5 carried.
      const float whole = std::floor(emitCarry_);
      emitCarry_ = std::isfinite(emitCarry_) ? emitCarry_ - whole : 0.0f;
      const int room = Room();
      // Compared as floats first, because casting a huge or infinite value to int is undefined in
      // C++.
      Emit(whole < static_cast<float>(room) ? static_cast<int>(whole) : room);
    }
  }
  // A finished one-shot stops playing once its last particle is gone.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out = particles_;
  return particleCount();
}

void ParticleSystem::SetParticles(const std::vector<Particle>& in, int size) {
  size_t n = size < 0 ? in.size() : std::min(in.size(), static_cast<size_t>(size));
  n = std::min(n, static_cast<size_t>(std::clamp(main.maxParticles, 0, kMaxParticles)));
  // The particles about to be replaced are already in the budget, so their places count as free
  // too: 300 held and 50 left allow 350.
  if (budget_) n = std::min(n, counted_ + static_cast<size_t>(budget_->room()));
  particles_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
  Recount();
}

// Places the emitter in the world under the scaling mode. For an unrotated object scaled 3 under a
// parent scaled 2, Hierarchy scales by 6 and Local by 3. In Shape mode the particles' space has no
// scale while the emission shape gets the full 6; forShape matters only there.
Matrix4x4 ParticleSystem::EmitterMatrix(bool forShape) const {
  if (!gameObject()) return Matrix4x4(1.0f);
  const Transform* t = transform();
  switch (main.scalingMode) {
    case ParticleSystemScalingMode::Hierarchy: return t->localToWorldMatrix();
    case ParticleSystemScalingMode::Local: return Vec::TRS(t->position(), t->rotation(), t->localScale());
    case ParticleSystemScalingMode::Shape:
      return Vec::TRS(t->position(), t->rotation(), forShape ? t->lossyScale() : Vector3(1));
  }
  return t->localToWorldMatrix();
}

Matrix4x4 ParticleSystem::simulationToWorld() const {
  if (main.simulationSpace == ParticleSystemSimulationSpace::World) return Matrix4x4(1.0f);
  return EmitterMatrix(false);
}

Vector3 ParticleSystem::ParticleWorldPosition(const Particle& p) const {
  return Vec::MultiplyPoint3x4(simulationToWorld(), p.position);
}

Vector3 ParticleSystem::VelocityOverLifetimeInSimulationSpace() const {
  if (!velocityOverLifetime.enabled) return Vector3(0);
  Vector3 v(velocityOverLifetime.x, velocityOverLifetime.y, velocityOverLifetime.z);
  // Otherwise only the rotation is applied, so the speed keeps its length. Simulate asks anew each
  // step, so the result follows a turning object.
  if (velocityOverLifetime.space == main.simulationSpace || !gameObject()) return v;
  const Quaternion r = transform()->rotation();
  // Local values turn with the object; world values are turned into it.
  return velocityOverLifetime.space == ParticleSystemSimulationSpace::Local ? r * v : glm::inverse(r) * v;
}

// Checks no limit itself; Emit settles the count beforehand and calls Recount afterwards.
void ParticleSystem::EmitOne() {
  Vector3 worldPos, worldDir;
  SampleShape(worldPos, worldDir);
  Particle p;
  if (main.simulationSpace == ParticleSystemSimulationSpace::World || !gameObject()) {
    p.position = worldPos;
    p.velocity = worldDir * main.startSpeed;
  } else {
    // Inverts the same matrix that ParticleWorldPosition applies, so the particle shows up at
    // worldPos. In Shape mode this keeps the stretch of the shape, as the inverse carries no
    // scale.
    const Matrix4x4 toSim = glm::inverse(simulationToWorld());
    p.position = Vec::MultiplyPoint3x4(toSim, worldPos);
    p.velocity = glm::inverse(transform()->rotation()) * worldDir * main.startSpeed;
  }
  p.startSize = main.startSize;
  p.startColor = main.startColor.ToColor32();
  p.startLifetime = main.startLifetime;
  p.remainingLifetime = main.startLifetime;
  particles_.push_back(p);
}

void ParticleSystem::SampleShape(Vector3& worldPos, Vector3& worldDir) {
  // These defaults, the origin and +Z, stand when the shape is disabled or no mesh can be sampled.
  Vector3 pos(0), dir(0, 0, 1);
  const Matrix4x4 shapeToWorld = EmitterMatrix(true);
  if (shape.enabled) {
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Sphere: {
        pos = random_.InsideUnitSphere() * shape.radius;
        // Too close to the centre, normalizing would divide by almost 0, so a random heading is
        // drawn.
        dir = glm::length(pos) > 1e-6f ? glm::normalize(pos) : random_.OnUnitSphere();
        break;
      }
      case ParticleSystemShapeType::Cone: {
        // Uniform over the disc's area; the heading tilts with the distance
        // from the centre.
        const float u = std::sqrt(random_.Value());
        const float a = random_.Range(0.0f, 2.0f * kPi);
        const Vector3 radial(std::cos(a), std::sin(a), 0);
        pos = radial * (u * shape.radius);
        // With an angle of 25, a point halfway out (u = 0.5) tilts 12.5 degrees.
        const float tilt = shape.angle * kDeg2Rad * u;
        dir = radial * std::sin(tilt) + Vector3(0, 0, std::cos(tilt));
        break;
      }
      case ParticleSystemShapeType::Box: {
        pos =
            Vector3(random_.Range(-0.5f, 0.5f), random_.Range(-0.5f, 0.5f), random_.Range(-0.5f, 0.5f)) * shape.boxSize;
        break;
      }
      case ParticleSystemShapeType::Mesh: {
        if (shape.mesh) SampleMesh(shape.mesh, pos, dir);
        break;
      }
      case ParticleSystemShapeType::MeshRenderer: {
        MeshRenderer* mr = shape.meshRenderer.Get();
        std::shared_ptr<Mesh> mesh = mr ? mr->drawnMesh() : nullptr;
        if (mesh && SampleMesh(mesh, pos, dir)) {
          // The point sits on the renderer's object, whatever this one does.
          worldPos = mr->transform()->TransformPoint(pos);
          worldDir = Vec::Normalized(mr->transform()->TransformDirection(dir));
          return;
        }
        break;
      }
    }
  }
  worldPos = Vec::MultiplyPoint3x4(shapeToWorld, pos);
  // Only the rotation turns the heading; scale stretches the points but not the directions.
  worldDir = gameObject() ? Vec::Normalized(transform()->rotation() * dir) : Vec::Normalized(dir);
}

bool ParticleSystem::SampleMesh(const std::shared_ptr<Mesh>& mesh, Vector3& pos, Vector3& dir) {
  const auto& v = mesh->vertices();
  const auto& t = mesh->triangles();
  // The weak pointer does not keep the mesh alive; once that mesh is gone, lock gives null and the
  // table is rebuilt.
  if (areaMesh_.lock() != mesh || areaVersion_ != mesh->version()) {
    cumulativeArea_.clear();
    float total = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      if (static_cast<size_t>(t[i]) >= v.size() || static_cast<size_t>(t[i + 1]) >= v.size() ||
          static_cast<size_t>(t[i + 2]) >= v.size() || t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0) {
        cumulativeArea_.clear();  // broken index: treat the mesh as having no area
        break;
      }
      // Half the cross product's length is the triangle's area. A flat triangle repeats the total,
      // which keeps entry n matched to triangle n.
      total += 0.5f * glm::length(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]));
      cumulativeArea_.push_back(total);
    }
    areaMesh_ = mesh;
    areaVersion_ = mesh->version();
  }
  if (cumulativeArea_.empty() || cumulativeArea_.back() <= 0) {
    // pos and dir are still untouched here, so the caller's defaults hold.
    if (v.empty()) return false;
    // No area to pick from: a random vertex.
    const int i = random_.Range(0, static_cast<int>(v.size()));
    pos = v[i];
    dir = mesh->normals().size() == v.size() ? mesh->normals()[i] : Vector3(0, 0, 1);
    return true;
  }
  const float pick = random_.Value() * cumulativeArea_.back();
  // Areas 1 and 3 give the table 1, 4: a pick of 0.5 finds triangle 0 and a pick of 2 triangle 1,
  // which so gets three quarters of the points.
  size_t tri = std::upper_bound(cumulativeArea_.begin(), cumulativeArea_.end(), pick) - cumulativeArea_.begin();
  // A pick equal to the total makes upper_bound return the end.
  tri = std::min(tri, cumulativeArea_.size() - 1);
  // Skip zero-area triangles the bound may land on.
  while (tri + 1 < cumulativeArea_.size() &&
         (tri == 0 ? cumulativeArea_[0] : cumulativeArea_[tri] - cumulativeArea_[tri - 1]) <= 0)
    ++tri;
  const int a = t[3 * tri], b = t[3 * tri + 1], c = t[3 * tri + 2];
  float r1 = random_.Value(), r2 = random_.Value();
  if (r1 + r2 > 1) {  // fold the far half of the square back onto the triangle
    // 0.8 and 0.7 become 0.2 and 0.3, which lies inside the triangle.
    r1 = 1 - r1;
    r2 = 1 - r2;
  }
  pos = v[a] + r1 * (v[b] - v[a]) + r2 * (v[c] - v[a]);
  const auto& n = mesh->normals();
  if (n.size() == v.size()) {
    // Blends the corner normals with the same weights that placed the point.
    dir = Vec::Normalized(n[a] * (1 - r1 - r2) + n[b] * r1 + n[c] * r2);
  } else {
    dir = Vec::Normalized(glm::cross(v[b] - v[a], v[c] - v[a]));
  }
  if (dir == Vector3(0)) dir = Vector3(0, 0, 1);
  return true;
}

}  // namespace engine
