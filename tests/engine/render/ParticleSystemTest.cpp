#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/ParticleBudget.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "engine/render/internal/ParticleSystemInternal.h"

using namespace engine;

namespace {

constexpr float kDt = 0.1f;

class ParticleSystemTest : public ::testing::Test {
 protected:
  // A system at rest: rate 10/s, lifetime 0.95 s (so a particle emitted in
  // one frame dies in the tenth frame after), played after set-up.
  ParticleSystem* Make() {
    GameObject* go = GameObject::Create("fx");
    auto* ps = go->AddComponent<ParticleSystem>();  // plays on awake
    ps->Stop();
    ps->main.startLifetime = 0.95f;
    ps->main.startSpeed = 0;
    ps->emission.rateOverTime = 10;
    ps->SetRandomSeed(7);
    return ps;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.Step(kDt);
  }
  Runtime rt;
};

}  // namespace

TEST_F(ParticleSystemTest, EmitsAtItsRateAndParticlesDieAfterTheirLifetime) {
  ParticleSystem* ps = Make();
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Steps(1);
  EXPECT_EQ(ps->particleCount(), 1);
  Steps(4);
  EXPECT_EQ(ps->particleCount(), 5);
  // Steady state: one born and one dead per frame, never more than ten.
  Steps(20);
  EXPECT_EQ(ps->particleCount(), 10);
  std::vector<Particle> ps_;
  ASSERT_EQ(ps->GetParticles(ps_), 10);
  EXPECT_NEAR(ps_.front().remainingLifetime, 0.95f - 9 * kDt, 1e-4f);  // oldest first
  EXPECT_NEAR(ps_.back().remainingLifetime, 0.95f, 1e-6f);
  // Fractions carry: 2.5 per second gives 1 particle every 4 frames.
  ps->Clear();
  ps->emission.rateOverTime = 2.5f;
  ps->main.startLifetime = 100;
  Steps(8);
  EXPECT_EQ(ps->particleCount(), 2);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutAndClearRemovesThem) {
  ParticleSystem* ps = Make();
  ps->Play();
  Steps(5);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  Steps(6);  // the oldest (born in frame 1) dies in frame 11, the 6th after the stop
  EXPECT_EQ(ps->particleCount(), 4);
  Steps(4);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  ps->Play();
  Steps(3);
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  // Deactivating the object clears as well, and reactivating plays on awake.
  ps->Play();
  Steps(3);
  ps->gameObject()->SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->gameObject()->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEmitAndNonLoopingSystemsEndAfterTheirDuration) {
  ParticleSystem* ps = Make();
  ps->main.maxParticles = 3;
  ps->Emit(5);  // not playing: Emit works all the same
  EXPECT_EQ(ps->particleCount(), 3);
  ps->Clear();
  ps->main.maxParticles = 100;
  ps->main.loop = false;
  ps->main.duration = 0.5f;
  ps->main.startLifetime = 0.25f;
  ps->Play();
  Steps(10);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->isPlaying());  // emission ended and the last particle died
  EXPECT_EQ(ps->particleCount(), 0);
}

// Values a damaged scene may hold: a rate past what fits a whole number (its
// conversion was undefined) and a limit of billions fill at most the
// engine's own limit, and the carry stays a number.
TEST_F(ParticleSystemTest, HugeRatesAndLimitsStayWithinTheEnginesLimit) {
  ParticleSystem* ps = Make();
  ps->main.maxParticles = std::numeric_limits<int32_t>::max();
  ps->emission.rateOverTime = 3e38f;
  ps->Play();
  Steps(2);
  EXPECT_EQ(ps->particleCount(), std::min<int64_t>(ParticleSystem::kMaxParticles, ParticleBudget::kMaxLiveParticles));
  ps->Clear();
  ps->emission.rateOverTime = 10;
  Steps(1);
  EXPECT_EQ(ps->particleCount(), 1);  // the carry came back to a number
}

// A room of systems that each look modest but live for ages at a high rate
// (the probe that grew every frame until the game stalled): a file's
// lifetimes, rates and cycles are clamped on awake, and all the systems
// together stay within the runtime's budget, which a destroyed system gives
// back.
TEST_F(ParticleSystemTest, AFilesSystemsAreClampedAndShareOneBudget) {
  LogCapture log;
  nlohmann::json objects = nlohmann::json::array();
  for (int i = 0; i < 3; ++i)
    objects.push_back(
        {{"name", "fx" + std::to_string(i)},
         {"components",
          {{{"type", "ParticleSystem"},
            {"fields",
             {{"main", {{"startLifetime", 1e30}, {"duration", 1e30}, {"maxParticles", 100000}, {"startSpeed", 0}}},
              {"emission", {{"rateOverTime", 1e30}}}}}}}}});
  auto scene = SceneLoader::LoadFromJson({{"objects", objects}}, "Bomb", "scene Bomb");
  ASSERT_NE(scene, nullptr);
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(scene));
  std::vector<ParticleSystem*> systems = rt.scenes().FindObjectsOfType<ParticleSystem>();
  ASSERT_EQ(systems.size(), 3u);
  for (ParticleSystem* ps : systems) {
    EXPECT_EQ(ps->main.startLifetime, ParticleSystem::kMaxLifetime);
    EXPECT_EQ(ps->main.duration, ParticleSystem::kMaxDuration);
    EXPECT_EQ(ps->emission.rateOverTime, ParticleSystem::kMaxRate);
  }
  EXPECT_TRUE(
      log.ContainsSubstring("ParticleSystem fx0: main.startLifetime 1000000015047466219876688855040.000000 is "
                            "outside 0 to 600 seconds; it is clamped to 600.000000"));
  for (ParticleSystem* ps : systems) ps->Simulate(5);
  int total = 0;
  for (ParticleSystem* ps : systems) total += ps->particleCount();
  EXPECT_EQ(total, ParticleBudget::kMaxLiveParticles);
  EXPECT_EQ(systems[2]->particleCount(), 0);  // the first two took it all
  EXPECT_EQ(rt.ServiceOrAdd<ParticleBudget>().live(), total);

  GameObject::DestroyImmediate(systems[0]->gameObject());
  systems[2]->Simulate(5);
  EXPECT_EQ(systems[2]->particleCount(), 100000);
  EXPECT_EQ(rt.ServiceOrAdd<ParticleBudget>().live(), 200000);
}

TEST_F(ParticleSystemTest, VelocityOverLifetimeMovesParticlesAndScalesLikeTheGameDoes) {
  ParticleSystem* ps = Make();
  ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
  ps->main.startLifetime = 100;
  ps->shape.enabled = false;
  ps->velocityOverLifetime.enabled = true;
  ps->velocityOverLifetime.space = ParticleSystemSimulationSpace::World;
  ps->velocityOverLifetime.y = 1;
  const float particleScale = 2;
  ps->velocityOverLifetime.y *= particleScale;
  ps->main.startSize *= particleScale;
  ps->Emit(1);
  Steps(10);  // 1 s at 2 units/s
  std::vector<Particle> out;
  ps->GetParticles(out);
  ASSERT_GE(out.size(), 1u);
  EXPECT_NEAR(out[0].position.y, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(out[0].startSize, 2.0f);

  // Set/Get round trip, and a dead particle set back goes at the next step.
  out.resize(2);
  out[1].remainingLifetime = 0;
  out[0].startColor = Color32(10, 20, 30, 40);
  ps->Stop();
  ps->SetParticles(out);
  EXPECT_EQ(ps->particleCount(), 2);
  Steps(1);
  ps->GetParticles(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].startColor, Color32(10, 20, 30, 40));
}

TEST_F(ParticleSystemTest, MeshRendererShapeEmitsOnTheRenderersSurface) {
  // A 2 x 1 rectangle in XZ at height 0 on an object moved and scaled; the
  // particle system stands elsewhere, as the game's reference effect does.
  GameObject* target = GameObject::Create("target");
  target->transform()->SetPosition(Vector3(5, 1, 0));
  target->transform()->SetLocalScale(Vector3(2, 2, 2));
  auto mesh = std::make_shared<Mesh>("Rect");
  mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}});
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}));
  mesh->RecalculateNormals();
  target->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  auto* mr = target->AddComponent<MeshRenderer>();

  ParticleSystem* ps = Make();
  ps->transform()->SetPosition(Vector3(-3, 0, 0));
  ps->main.simulationSpace = ParticleSystemSimulationSpace::Local;
  ps->main.startSpeed = 1;
  ps->shape.shapeType = ParticleSystemShapeType::MeshRenderer;
  ps->shape.meshRenderer = mr;
  ps->Emit(200);
  int left = 0;
  for (const Particle& p : ParticleSystemInternal::Particles(*ps)) {
    const Vector3 w = ps->ParticleWorldPosition(p);
    EXPECT_NEAR(w.y, 1.0f, 1e-4f);
    EXPECT_GE(w.x, 5.0f - 1e-4f);
    EXPECT_LE(w.x, 9.0f + 1e-4f);
    EXPECT_GE(w.z, -1e-4f);
    EXPECT_LE(w.z, 2.0f + 1e-4f);
    EXPECT_NEAR(glm::dot(Vec::Normalized(p.velocity), Vector3(0, 1, 0)), 1.0f, 1e-4f);  // along the normal
    left += w.x < 7.0f;
  }
  // Both triangles are picked, each about half the time (equal areas).
  EXPECT_GT(left, 60);
  EXPECT_LT(left, 140);

  // The renderer of the system boxes its particles.
  auto* pr = ps->gameObject()->AddComponent<ParticleSystemRenderer>();
  Bounds b = pr->bounds();
  EXPECT_GE(b.min().x, 5.0f - 0.5f - 1e-4f);
  EXPECT_LE(b.max().x, 9.0f + 0.5f + 1e-4f);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
  auto run = [&](uint32_t seed) {
    ParticleSystem* ps = Make();
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->SetRandomSeed(seed);
    ps->Emit(5);
    return ParticleSystemInternal::Particles(*ps);
  };
  auto a = run(3), b = run(3), c = run(4);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
  EXPECT_NE(a[0].position, c[0].position);
  for (const Particle& p : a) EXPECT_LE(glm::length(p.position), 1.0f + 1e-5f);
}
