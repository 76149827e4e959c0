// The point cloud: how many points a mesh gives, the particles it places and
// their tint, and the log line of a batch of clouds.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/RoomFixture.h"
#include "game/effects/PointCloud.h"

using namespace engine;

namespace {

// One triangle with a right angle at the origin and legs `a` and `b`.
std::shared_ptr<Mesh> Triangle(float a, float b) {
  auto mesh = std::make_shared<Mesh>("Triangle");
  mesh->SetVertices({Vector3(0), Vector3(a, 0, 0), Vector3(0, b, 0)});
  mesh->SetTriangles({0, 1, 2});
  return mesh;
}

}  // namespace

struct SampleCase {
  float a, b, density;
  bool byArea;
  int want;
};

class SampleCountTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleCountTest, AreaTimesDensityOrDensityAloneTruncated) {
  const auto& c = GetParam();
  EXPECT_EQ(PointCloud::SampleCount(Vector3(0), Vector3(c.a, 0, 0), Vector3(0, c.b, 0), c.density, c.byArea), c.want);
}

INSTANTIATE_TEST_SUITE_P(Triangles, SampleCountTest,
                         ::testing::Values(SampleCase{0.8f, 1, 1, true, 0},    // area 0.4
                                           SampleCase{2, 3.5f, 1, true, 3},    // area 3.5
                                           SampleCase{2, 3, 2.5f, true, 7},    // 7.5
                                           SampleCase{2, 3, 2.9f, false, 2},   // per triangle
                                           SampleCase{0, 3, 5, true, 0}));     // degenerate

class PointCloudTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    PointCloud::globalParticleCount = 0;
    PointCloud::numObjectsToInitLeft = 0;
    Random::InitState(7);
  }
  PointCloud* Cloud(const std::string& name, std::shared_ptr<Mesh> mesh, float density = 1, bool byArea = true,
                    Vector3 scale = Vector3(1)) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(Color::White()));
    auto* system = go->AddComponent<ParticleSystem>();
    system->main.startColor = Color::White();
    system->main.playOnAwake = false;  // as the scenes set it
    auto* c = go->AddComponent<PointCloud>();
    c->sampleDensity = density;
    c->sampleFacesByArea = byArea;
    go->SetActive(true);  // Awake: the cloud is sampled now
    return c;
  }
};

// A triangle of area 0.4 gets no extra samples: the cloud is its three
// vertices; the mesh renderer is hidden at once.
TEST_F(PointCloudTest, SmallTriangleKeepsItsVerticesOnly) {
  PointCloud* c = Cloud("Small", Triangle(0.8f, 1));
  EXPECT_EQ(c->numUniquePoints, 3);
  EXPECT_FALSE(c->gameObject()->GetComponent<MeshRenderer>()->enabled());
}

// Samples lie on the triangle; with the per-triangle count, 2.9 gives 2.
TEST_F(PointCloudTest, SamplesLieInsideTheTriangle) {
  PointCloud* c = Cloud("Fixed", Triangle(2, 3), 2.9f, false);
  EXPECT_EQ(c->numUniquePoints, 5);
  for (const Vector3& p : c->uniquePoints) {
    EXPECT_GE(p.x, -1e-6f);
    EXPECT_GE(p.y, -1e-6f);
    EXPECT_LE(p.x / 2 + p.y / 3, 1 + 1e-5f);
    EXPECT_FLOAT_EQ(p.z, 0);
  }
}

// Vertices that share a position (a cube's split normals) give one point.
TEST_F(PointCloudTest, SharedPositionsAreOnePoint) {
  auto cube = std::make_shared<Mesh>("Cube");
  std::vector<Vector3> v;
  std::vector<int> t;
  // Two faces of a unit square meeting along an edge, each with its own copy
  // of the two shared corners, and tiny triangles so nothing is sampled.
  v = {Vector3(0, 0, 0), Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0), Vector3(0, 0, 0), Vector3(0.1f, 0, 0),
       Vector3(0, 0, 0.1f)};
  t = {0, 1, 2, 3, 4, 5};
  cube->SetVertices(v);
  cube->SetTriangles(t);
  EXPECT_EQ(Cloud("Seams", cube)->numUniquePoints, 4);
}

// Between 0.2 and 1 s later: one still particle per point that never dies,
// size 0.1 over the x scale, tinted blue (hue 0.6-0.7, saturation 0.8-1).
TEST_F(PointCloudTest, ParticlesArePlacedOncePerPointAndTintedBlue) {
  PointCloud* c = Cloud("Tri", Triangle(2, 3), 2, true, Vector3(2, 1, 1));
  auto* system = c->gameObject()->GetComponent<ParticleSystem>();
  Run(0.15f);
  EXPECT_EQ(system->particleCount(), 0) << "not before 0.2 s";
  Run(0.9f);
  ASSERT_EQ(system->particleCount(), c->numUniquePoints);
  EXPECT_EQ(system->main.maxParticles, c->numUniquePoints);
  std::vector<Particle> ps;
  system->GetParticles(ps);
  std::set<Vector3, PointCloud::PointOrder> positions;
  for (const Particle& p : ps) {
    positions.insert(p.position);
    EXPECT_FLOAT_EQ(p.startSize, 0.05f);
    float h, s, v;
    Color::RGBToHSV(p.startColor.ToColor(), h, s, v);
    EXPECT_GE(h, 0.59f);
    EXPECT_LE(h, 0.71f);
    EXPECT_GE(s, 0.78f);
    EXPECT_EQ(p.startColor.a, 255);
    EXPECT_FLOAT_EQ(glm::length(p.velocity), 0);
  }
  EXPECT_EQ(positions, c->uniquePoints);
  Run(10);
  EXPECT_EQ(system->particleCount(), c->numUniquePoints) << "they never expire";
}

// The look a level gives its cloud: points of its own size spread over the
// faces only (no rings of mesh vertices), in shades around one palette colour,
// and a slow turn about the up axis.
TEST_F(PointCloudTest, ATintedCloudShowsShadesOfItsColourAndTurnsSlowly) {
  const Color mustard(0.97f, 0.77f, 0.27f, 1);
  GameObject* go = GameObject::Create("Moon");
  go->SetActive(false);
  go->transform()->SetLocalScale(Vector3(2));
  go->AddComponent<MeshFilter>()->SetSharedMesh(Triangle(2, 3));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(Color::White()));
  auto* system = go->AddComponent<ParticleSystem>();
  system->main.startColor = Color::White();
  system->main.playOnAwake = false;
  auto* c = go->AddComponent<PointCloud>();
  c->sampleDensity = 4.5f;
  c->includeVertices = false;
  c->pointSize = 0.3f;
  c->tint = mustard;
  c->spinDegreesPerSecond = 4;
  go->SetActive(true);
  EXPECT_EQ(c->numUniquePoints, 13) << "area 3 x 4.5 samples, no corners";
  for (const Vector3& corner : {Vector3(0), Vector3(2, 0, 0), Vector3(0, 3, 0)}) EXPECT_EQ(c->uniquePoints.count(corner), 0u);
  Run(1.1f);
  std::vector<Particle> ps;
  system->GetParticles(ps);
  ASSERT_EQ(ps.size(), 13u);
  float h0, s0, v0;
  Color::RGBToHSV(mustard, h0, s0, v0);
  for (const Particle& p : ps) {
    EXPECT_FLOAT_EQ(p.startSize, 0.15f);
    float h, sat, v;
    Color::RGBToHSV(p.startColor.ToColor(), h, sat, v);
    EXPECT_NEAR(h, h0, 0.025f);
    EXPECT_GE(sat, s0 * 0.84f);
    EXPECT_GE(v, v0 * 0.89f);
  }
  const Quaternion before = go->transform()->localRotation();
  Run(2.5f);
  const Vector3 ahead = go->transform()->localRotation() * Vector3(0, 0, 1), was = before * Vector3(0, 0, 1);
  EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(ahead, was), -1.0f, 1.0f))), 10, 0.5f) << "4 degrees a second";
  EXPECT_NEAR((go->transform()->localRotation() * Vector3(0, 1, 0)).y, 1, 1e-5f) << "about its up axis";
}

// Three clouds: the line comes once, after the last has started, with the sum.
TEST_F(PointCloudTest, BatchOfCloudsLogsTheTotalOnce) {
  int total = 0;
  for (int i = 0; i < 3; ++i) total += Cloud("C" + std::to_string(i), Triangle(2, 3), 1)->numUniquePoints;
  Run(1.1f);
  const std::string line = "Global number of particles: " + std::to_string(total);
  EXPECT_EQ(log.Count(line), 1u);
  EXPECT_EQ(PointCloud::globalParticleCount, total);
  EXPECT_EQ(PointCloud::numObjectsToInitLeft, 0);
}
