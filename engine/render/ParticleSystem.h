#pragma once
// ParticleSystem: a particle effect simulated on the CPU in the frame loop.
// See Renderer.h for the render module; ParticleSystemRenderer draws it.
//
// Each frame (Update, game time) the system first ages and moves the living
// particles (a particle whose remaining lifetime reaches 0 dies), then, while
// emitting, emits rateOverTime particles per second (fractions carry over to
// the next frame), never holding more than main.maxParticles. A particle
// emitted in a frame first moves in the next. Velocities are world units per
// second, sizes world units, times seconds. All module values are constants.
//
// Spaces. Particles live in the simulation space: main.simulationSpace World
// stores world positions (moving the object leaves particles behind), Local
// stores positions relative to the object, carried to the world by
// simulationToWorld(), which follows main.scalingMode: Hierarchy (the whole
// transform), Local (the object's own scale, not its parents'), Shape (no
// scale; the scale only stretches the emission shape).
//
// Shapes (shape module, in the object's space; disabled: every particle starts
// at the object's origin heading along +Z):
//   Sphere        uniform in a ball of `radius`, heading outwards
//   Cone          uniform on a disc of `radius` in XY, heading along +Z,
//                 tilted outwards up to `angle` degrees at the rim
//   Box           uniform in a box of size `boxSize` centred on the origin,
//                 heading along +Z
//   Mesh          a random point on `mesh`'s surface, heading along the
//                 surface normal; triangles are picked by area
//   MeshRenderer  the same on the mesh of `meshRenderer`, placed with that
//                 renderer's transform (no renderer: like disabled)
//
// Randomness comes from this system's own engine::Random, seeded from the
// shared generator (so runs repeat after Random::InitState) or with
// SetRandomSeed.
//
// Play, Stop and Clear act on the child systems too unless told otherwise.
// The object's activation: OnEnable plays when main.playOnAwake; OnDisable
// stops and clears.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/Field.h"

namespace engine {

class ParticleBudget;

class Mesh;
class MeshRenderer;

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemScalingMode { Hierarchy, Local, Shape };
enum class ParticleSystemShapeType { Sphere, Cone, Box, Mesh, MeshRenderer };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

template <>
struct EnumNames<ParticleSystemSimulationSpace> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Local"}, {1, "World"}};
};
template <>
struct EnumNames<ParticleSystemScalingMode> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Hierarchy"}, {1, "Local"}, {2, "Shape"}};
};
template <>
struct EnumNames<ParticleSystemShapeType> {
  static constexpr std::pair<int, const char*> values[] = {
      {0, "Sphere"}, {1, "Cone"}, {2, "Box"}, {3, "Mesh"}, {4, "MeshRenderer"}};
};

// One particle, as GetParticles and SetParticles exchange it.
struct Particle {
  Vector3 position{0};  // simulation space
  // Simulation space, world units per second; velocity over lifetime is
  // added on top while moving, not stored here.
  Vector3 velocity{0};
  float startSize = 1;
  Color32 startColor{255, 255, 255, 255};
  float remainingLifetime = 0;  // seconds; 0 or less: dies at the next step
  float startLifetime = 0;
};

class ParticleSystem final : public Component {
  QUINDLE_COMPONENT(ParticleSystem)
 public:
  // A system holds at most this many particles whatever main.maxParticles
  // says (the game's effects hold dozens, a point cloud a mesh's vertices):
  // a scene asking for billions at a huge rate would fill the memory.
  static constexpr int kMaxParticles = 1'000'000;
  // What a file may set, clamped when the system awakes (with a warning
  // line naming the object): a particle lives at most kMaxLifetime seconds,
  // a system emits at most kMaxRate particles a second and its cycle lasts
  // at most kMaxDuration seconds. The shipped effects ask for 1.2 s, 24 a
  // second and 1 s. Values set from code after Awake stand (a point cloud
  // keeps its particles for good). All the systems of a runtime together
  // hold at most ParticleBudget::kMaxLiveParticles.
  static constexpr float kMaxLifetime = 600;
  static constexpr float kMaxRate = 100'000;
  static constexpr float kMaxDuration = 3600;
  struct MainModule {
    float duration = 5;  // seconds of one emission cycle
    bool loop = true;    // false: emission ends after `duration`
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    int32_t maxParticles = 1000;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    ParticleSystemScalingMode scalingMode = ParticleSystemScalingMode::Local;
    bool playOnAwake = true;
    void VisitFields(FieldVisitor& v);
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles per second
    void VisitFields(FieldVisitor& v);
  };
  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float radius = 1;
    float angle = 25;  // degrees, Cone
    Vector3 boxSize{1};
    std::shared_ptr<Mesh> mesh;         // Mesh
    Handle<MeshRenderer> meshRenderer;  // MeshRenderer
    void VisitFields(FieldVisitor& v);
  };
  struct VelocityOverLifetimeModule {
    bool enabled = false;
    float x = 0, y = 0, z = 0;  // world units per second, in `space`
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
    void VisitFields(FieldVisitor& v);
  };

  ParticleSystem();
  ~ParticleSystem() override;

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  VelocityOverLifetimeModule velocityOverLifetime;

  // Starts (or resumes) emitting; the cycle time starts at 0 when the system
  // was not playing.
  void Play(bool withChildren = true);
  // Stops emitting; with StopEmitting the living particles live out their
  // lifetimes, with StopEmittingAndClear they go at once.
  void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  // Removes every particle; emission goes on if playing.
  void Clear(bool withChildren = true);
  // Emits `count` particles now, playing or not (up to maxParticles and
  // kMaxParticles).
  void Emit(int count);
  // Advances the simulation by `dt` seconds as one frame would.
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  // Not playing and no particle left.
  bool isStopped() const { return !playing_ && particles_.empty(); }
  // Playing or holding particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seconds into the current emission cycle.
  float time() const { return time_; }

  // Copies the living particles (oldest first) into `out`, resized to fit;
  // returns their number.
  int GetParticles(std::vector<Particle>& out) const;
  // Replaces the particles with the first `size` of `in` (all when size < 0),
  // at most maxParticles.
  void SetParticles(const std::vector<Particle>& in, int size = -1);

  void SetRandomSeed(uint32_t seed) { random_.Seed(seed); }

  // Simulation space to world (identity in World simulation space).
  Matrix4x4 simulationToWorld() const;
  Vector3 ParticleWorldPosition(const Particle& p) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Fields "main", "emission", "shape", "velocityOverLifetime" (records).
  void VisitFields(FieldVisitor& v) override;

 private:
  friend struct ParticleSystemInternal;  // engine/render/internal/ParticleSystemInternal.h
  // Particles that may still be emitted.
  int Room() const;
  void EmitOne();
  // Shape-space point and heading for one new particle, carried to the world.
  void SampleShape(Vector3& worldPos, Vector3& worldDir);
  bool SampleMesh(const std::shared_ptr<Mesh>& mesh, Vector3& pos, Vector3& dir);
  Matrix4x4 EmitterMatrix(bool forShape) const;
  Vector3 VelocityOverLifetimeInSimulationSpace() const;
  std::vector<ParticleSystem*> Targets(bool withChildren);

  // Tells the runtime's budget how many particles this system now holds.
  void Recount();

  std::vector<Particle> particles_;
  ParticleBudget* budget_ = nullptr;
  size_t counted_ = 0;  // the count the budget last heard
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emitCarry_ = 0;
  Random random_;
  // Area table of the last mesh sampled, rebuilt when it or its version changes.
  std::weak_ptr<Mesh> areaMesh_;
  uint64_t areaVersion_ = 0;
  std::vector<float> cumulativeArea_;
};

}  // namespace engine
