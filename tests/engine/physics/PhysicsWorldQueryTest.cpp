/*
 * Casts rays into physics worlds and checks which collider they meet, how far off, with what
 * normal, triangle and user data. The parameterised tests get a fresh world for each backend and
 * compare it with distances worked out by hand. The later tests fill an Embree and a Bullet world
 * with the same calls in the same order, which must yield equal ids, and then compare the answers
 * ray by ray. Colliders are moved, switched, relayered and destroyed between queries with no
 * simulation step, so a query itself must see the changes. Random scenes use fixed seeds, so a
 * failing index can be found again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

glm::mat4 At(glm::vec3 position) { return glm::translate(glm::mat4(1.0f), position); }

// The four faces are wound anticlockwise as seen from outside: 0, 2, 1 lies in the plane z = 0 and
// its normal points along -z, away from the solid. The order matters because a mesh is not hit
// from behind; swapping two indices would open a hole for rays from outside.
ColliderShape Tetrahedron() {  // fronts outwards
  const std::vector<glm::vec3> positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const std::vector<uint32_t> indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  return ColliderShape::Mesh(positions, indices, "tetra");
}

// Every query test runs on both backends: they must give the same answers.
class PhysicsQueries : public ::testing::TestWithParam<PhysicsBackend> {
 protected:
  PhysicsWorld world{GetParam()};
  // Only the addresses are used, as distinct user data pointers to recognise in hits; the values
  // are never read.
  int tags[4] = {};

  // A 20 × 20 wall one unit thick whose near face is the plane z = nearZ.
  ColliderId Wall(float nearZ, int layer = kDefaultLayer, void* user = nullptr) {
    ColliderDesc desc;
    desc.shape = ColliderShape::Box(glm::vec3(0.0f), glm::vec3(20.0f, 20.0f, 1.0f));
    // The box is centred on its own origin, so the centre sits half a thickness behind the near
    // face: Wall(9.5) is centred at z = 10 and spans 9.5 to 10.5.
    desc.transform = At({0.0f, 0.0f, nearZ + 0.5f});
    desc.layer = layer;
    desc.userData = user;
    return world.CreateCollider(desc);
  }
};

TEST_P(PhysicsQueries, Backend) { EXPECT_EQ(world.Backend(), GetParam()); }

TEST_P(PhysicsQueries, NearestHitOnAWallIsThePlaneDistance) {
  // The farther wall is made first, so a query that returned the first collider made, not the
  // nearest, would fail.
  const ColliderId far = Wall(12.0f, kDefaultLayer, &tags[1]);
  const ColliderId near = Wall(9.5f, kDefaultLayer, &tags[0]);
  // Distances are in world units, whatever the length of the direction. The slanted case climbs
  // from z = 1.5 to 9.5, 8 units, at 2 per direction length, so it travels 4 lengths of
  // sqrt(5.25), about 9.17. It lands at x = 3, y = 0, well within the wall.
  struct Case {
    glm::vec3 origin, direction;
    float expected;
  } cases[] = {
      {{0.3f, 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f}, 9.5f},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 7.0f}, 9.5f},  // unnormalised direction
      {{-1.0f, 2.0f, 1.5f}, {1.0f, -0.5f, 2.0f}, 8.0f * std::sqrt(1.0f + 0.25f + 4.0f) / 2.0f},
      {{4.0f, -3.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, 109.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto hit = world.Raycast(c.origin, c.direction);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, c.expected, 1e-4f);
    EXPECT_EQ(hit->collider, near);
    EXPECT_EQ(hit->userData, &tags[0]);
    // A box reports no triangle index; only mesh hits carry one.
    EXPECT_EQ(hit->triangleIndex, -1);
    EXPECT_NEAR(hit->point.z, 9.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit->point, c.origin), hit->distance, 1e-4f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-5f);
  }
  EXPECT_NE(far, near);
}

TEST_P(PhysicsQueries, MissesAndMaxDistance) {
  Wall(10.0f);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, -1}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(world.Raycast({30, 0, 0}, {0, 0, 1}));  // beside the wall
  // The two limits close in on the wall at distance 10 from both sides. A negative limit leaves no
  // range in which anything could be hit.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 9.99f));
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 10.01f));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
  PhysicsWorld empty{GetParam()};
  EXPECT_FALSE(empty.Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_P(PhysicsQueries, DisabledColliderIsNeverHit) {
  const ColliderId near = Wall(5.0f);
  const ColliderId far = Wall(10.0f);
  world.SetEnabled(near, false);
  EXPECT_FALSE(world.IsEnabled(near));
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, far);
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 1u);
  world.SetEnabled(near, true);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, near);

  ColliderDesc desc;
  desc.shape = ColliderShape::Box({0, 0, 0}, {1, 1, 1});
  desc.transform = At({0, 0, 2});
  // This box is nearer than both walls, with its front face at z = 1.5, so it would win if a
  // collider made disabled could be hit before anyone enables it.
  desc.enabled = false;
  world.CreateCollider(desc);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, near);
}

TEST_P(PhysicsQueries, IgnoreRaycastLayerIsSkippedByDefault) {
  const ColliderId ignored = Wall(5.0f, kIgnoreRaycastLayer);
  const ColliderId other = Wall(10.0f, 7);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, other);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, INFINITY, kAllLayers)->collider, ignored);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1}, INFINITY, LayerBit(kIgnoreRaycastLayer))->collider, ignored);
  // Neither wall is on layer 3, so a mask with that bit alone finds nothing.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, INFINITY, LayerBit(3)));
  world.SetLayer(ignored, 0);
  EXPECT_EQ(world.Raycast({0, 0, 0}, {0, 0, 1})->collider, ignored);
  // The roles are now swapped: the farther wall is on the skipped layer, and switching off the
  // nearer one leaves nothing for a default query.
  world.SetLayer(other, kIgnoreRaycastLayer);
  world.SetEnabled(ignored, false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_P(PhysicsQueries, MovedColliderIsHitAtItsNewPlace) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Box({0, 0, 0}, {1, 1, 1});
  desc.transform = At({0, 0, 5});
  const ColliderId box = world.CreateCollider(desc);
  EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4f);
  // The box now spans x 2.5 to 3.5, so the first ray must miss at the old place as well as the
  // new.
  world.SetTransform(box, At({3, 0, 8}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  auto hit = world.Raycast({3, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.5f, 1e-4f);
  EXPECT_EQ(world.GetTransform(box), At({3, 0, 8}));
  // Moves between queries are all seen, not only the first.
  for (int i = 1; i <= 3; ++i) {
    world.SetTransform(box, At({0, 0, 5.0f + i}));
    EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f + i, 1e-4f);
  }
}

TEST_P(PhysicsQueries, ScaledRotatedAndMirroredInstances) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Box({0.5f, 0, 0}, {1, 1, 1});  // spans x 0..1 in its own space
  // Rotated a quarter turn about y, so its x axis points along -z, scaled 4×.
  desc.transform = glm::scale(glm::rotate(At({0, 0, 10}), glm::radians(90.0f), {0, 1, 0}), {4, 2, 2});
  // Scale applies before the rotation. The box is 2 high, spanning y -1 to 1, and its long side
  // runs from z = 10 down to z = 6, so the ray down at z = 8 passes through its middle.
  const ColliderId box = world.CreateCollider(desc);
  // World z span: 10 - 4 .. 10.
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 6.0f, 1e-4f);
  // The normal must come back with unit length although the instance is stretched unevenly.
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-5f);
  hit = world.Raycast({0, 0, 20}, {0, 0, -1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);
  hit = world.Raycast({0, 5, 8}, {0, -1, 0});  // top face at y = 1
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);

  // A mirrored matrix turns no face inside out.
  world.SetTransform(box, glm::scale(At({0, 0, 10}), {-2, 1, 1}));  // x span -2..0
  // A negative scale on one axis reverses the winding of transformed triangles, which would turn
  // front faces into back faces if it were not allowed for. The box now spans x -2 to 0 and z 9.5
  // to 10.5, so the rays meet it after 9.5 along z and, from x = -10, after 8 along x.
  hit = world.Raycast({-1, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  hit = world.Raycast({-10, 0, 10}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);
}

TEST_P(PhysicsQueries, RayStartingInsideABoxPassesOutOfIt) {
  ColliderDesc desc;
  // The transform stays at its default, so the box spans -1 to 1 around the ray's origin, and the
  // ray can meet it only from within.
  desc.shape = ColliderShape::Box({0, 0, 0}, {2, 2, 2});
  const ColliderId box = world.CreateCollider(desc);
  const ColliderId wall = Wall(10.0f);
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall);
  EXPECT_NEAR(hit->distance, 10.0f, 1e-4f);

  // With back faces counted, the way out at z = 1 becomes the nearest hit, ahead of the wall at
  // 10. The face itself points along +z, so its normal has to be flipped.
  world.SetQueriesHitBackFaces(true);
  hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, box);
  EXPECT_NEAR(hit->distance, 1.0f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-5f);  // still facing the ray
}

// The blending check aims at vertices of targets that often sit exactly on
// the corners and edges of the triangles behind them: a ray through a shared
// vertex or edge must not slip between the triangles.
TEST_P(PhysicsQueries, RaysThroughSharedEdgesAndCornersHit) {
  std::vector<glm::vec3> positions;
  std::vector<uint32_t> indices;
  // Nine vertices a side make 8 × 8 cells over x and z from -4 to 4. The targets below stay
  // between -3 and 3.5 in grid units, so none lies on the outer rim, where only one side has a
  // triangle.
  constexpr int kCells = 8;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) positions.push_back({float(i) - 4.0f, 0.0f, float(j) - 4.0f});
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      // Vertices are stored row by row, nine to a row, so b is the next along x, c the next along
      // z and d the opposite corner. Both triangles share the diagonal from a to d, which the
      // half-cell offset in both directions aims at.
      const uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      indices.insert(indices.end(), {a, c, d, a, d, b});  // fronts up
    }
  ColliderDesc desc;
  desc.shape = ColliderShape::Mesh(positions, indices, "floor");
  desc.transform = At({0.3f, -1.0f, 0.2f});
  const ColliderId floor = world.CreateCollider(desc);
  // The first eye is straight above a grid corner, while the others look at a slant, the last from
  // only 1.5 above the floor. The shifts of 0.3 and 0.2 have no exact float value, so rounding is
  // in play at the edges too.
  const glm::vec3 eyes[] = {{0.3f, 5.0f, 0.2f}, {-7.0f, 3.0f, 6.0f}, {2.5f, 0.5f, -9.0f}};
  int rays = 0;
  for (const glm::vec3& eye : eyes)
    for (int j = -3; j <= 3; ++j)
      for (int i = -3; i <= 3; ++i)
        for (const glm::vec2 offset :
             {glm::vec2(0.0f), glm::vec2(0.5f, 0.0f), glm::vec2(0.0f, 0.5f), glm::vec2(0.5f)}) {
          // Corners, edge midpoints (both directions) and the diagonal's midpoint.
          const glm::vec3 target(float(i) + offset.x + 0.3f, -1.0f, float(j) + offset.y + 0.2f);
          const auto hit = world.Raycast(eye, target - eye);
          ++rays;
          ASSERT_TRUE(hit.has_value()) << eye.x << " " << target.x << " " << target.z;
          EXPECT_EQ(hit->collider, floor);
          EXPECT_NEAR(hit->distance, glm::length(target - eye), 1e-4f);
        }
  // Three eyes, 7 × 7 corners and 4 offsets make 588 rays; the count shows that the nested loops
  // did run in full.
  EXPECT_EQ(rays, 3 * 49 * 4);
}

TEST_P(PhysicsQueries, SphereHitsLieOnTheTrueSphere) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Sphere({0.0f, 0.25f, 0.0f}, 0.5f);
  desc.transform = At({1, 2, 3});
  world.CreateCollider(desc);
  const glm::vec3 center(1.0f, 2.25f, 3.0f);
  // The same seed gives the same sequence of raw numbers on each run, so the ray number printed on
  // failure is enough to repeat it.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  float worst = 0.0f;
  for (int i = 0; i < 500; ++i) {
    const glm::vec3 from = center + glm::normalize(glm::vec3(unit(random), unit(random), unit(random))) * 4.0f;
    // Aim at a point inside the disc the sphere shows to `from`.
    const glm::vec3 aim = center + glm::vec3(unit(random), unit(random), unit(random)) * 0.25f;
    // The aim is off the centre by at most 0.25 × sqrt(3), about 0.43, which is less than the
    // radius of 0.5. The ray therefore always enters the sphere, and a miss is an error.
    auto hit = world.Raycast(from, aim - from);
    ASSERT_TRUE(hit) << i;
    const float radial = glm::distance(hit->point, center);
    // The tolerance is one-sided. A point may lie up to 0.001 inside the true surface, as it would
    // on a finely faceted sphere with its corners on that surface, but hardly at all outside it.
    EXPECT_LE(radial, 0.5f + 1e-5f);
    worst = std::max(worst, 0.5f - radial);
    // A cosine above 0.99 keeps the normal within about 8 degrees of the radius, and pointing
    // outwards.
    EXPECT_GT(glm::dot(hit->normal, hit->point - center), 0.99f * glm::length(hit->point - center));
  }
  EXPECT_LT(worst, 0.001f);
  // From inside the sphere nothing is hit.
  EXPECT_FALSE(world.Raycast(center, {0, 1, 0}));
}

TEST_P(PhysicsQueries, MeshCollidersShareGeometryByKeyAndReportTriangles) {
  // One quad facing +z, in the plane z = 0.
  const std::vector<glm::vec3> positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  // The diagonal from corner 0 to corner 2 splits the quad: triangle 0 lies below it, where y < x,
  // and triangle 1 above. Each of the two rays further down aims at a different half to tell the
  // indices apart.
  const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
  ColliderDesc desc;
  desc.shape = ColliderShape::Mesh(positions, indices, "quad");
  desc.transform = At({0, 0, -5});
  const ColliderId first = world.CreateCollider(desc);
  // Same key, no data of its own: it can only be hit through the shared copy.
  desc.shape = ColliderShape::Mesh({}, {}, "quad");
  desc.transform = At({10, 0, -5});
  const ColliderId second = world.CreateCollider(desc);

  auto hit = world.Raycast({0.5f, -0.5f, 0}, {0, 0, -1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, first);
  EXPECT_EQ(hit->triangleIndex, 0);
  EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
  // In the second quad's own space this is (-0.5, 0.5), the upper triangle. A hit proves that the
  // shared geometry is placed by this collider's transform and not the first one's.
  hit = world.Raycast({9.5f, 0.5f, 0}, {0, 0, -1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, second);
  EXPECT_EQ(hit->triangleIndex, 1);
  // The back of a one-sided mesh is not hit.
  EXPECT_FALSE(world.Raycast({0.5f, -0.5f, -10}, {0, 0, 1}));
}

TEST_P(PhysicsQueries, RaycastAllGivesEachColliderOnceNearestFirst) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Box({0, 0, 0}, {1, 1, 1});
  desc.transform = At({0, 0, 3});
  const ColliderId box = world.CreateCollider(desc);
  const ColliderId far = Wall(20.0f);
  // The order of creation, far before near, differs from the order of distance, so the list has to
  // be sorted. The ray also crosses two faces of each box, which must still count as one hit.
  const ColliderId near = Wall(10.0f);
  const ColliderId ignored = Wall(15.0f, kIgnoreRaycastLayer);
  auto hits = world.RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, box);
  EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
  EXPECT_EQ(hits[1].collider, near);
  EXPECT_EQ(hits[2].collider, far);
  // The limit of 16 cuts off the wall at 20, and the full mask lets in the skipped layer, so the
  // wall at 15 comes last.
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, {0, 0, 1}, 16.0f, kAllLayers).back().collider, ignored);
  EXPECT_TRUE(world.RaycastAll({0, 0, 0}, {0, 0, -1}).empty());
}

TEST_P(PhysicsQueries, StaleIdsAreRejectedWithALogLine) {
  const ColliderId first = Wall(5.0f, kDefaultLayer, &tags[0]);
  world.DestroyCollider(first);
  EXPECT_FALSE(world.IsValid(first));
  EXPECT_EQ(world.ColliderCount(), 0u);
  const ColliderId reused = Wall(8.0f, kDefaultLayer, &tags[1]);
  // The freed slot is taken again, yet the ids differ. That difference is what lets the world tell
  // an old id from the collider now living in the same slot.
  EXPECT_EQ(reused.index, first.index);
  EXPECT_NE(reused, first);

  LogCapture capture;
  world.SetTransform(first, At({0, 0, 1}));
  EXPECT_TRUE(capture.Contains("PhysicsWorld.SetTransform: collider 0:1 is stale or was never made."));
  EXPECT_EQ(world.GetUserData(first), nullptr);
  EXPECT_FALSE(world.IsEnabled(first));
  world.SetEnabled(first, false);
  world.DestroyCollider(first);
  EXPECT_FALSE(world.GetPose(first));
  EXPECT_FALSE(world.AddRigidBody(first));
  EXPECT_FALSE(world.IsValid(ColliderId{}));
  // One error each from SetTransform, GetUserData, IsEnabled, SetEnabled, DestroyCollider, GetPose
  // and AddRigidBody makes 7. IsValid is the way to ask without logging, so its calls add none.
  EXPECT_EQ(capture.Texts(LogLevel::Error).size(), 7u);

  // None of that touched the collider now in the slot.
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, reused);
  EXPECT_EQ(hit->userData, &tags[1]);
  EXPECT_NEAR(hit->distance, 8.0f, 1e-4f);
}

TEST_P(PhysicsQueries, CallerMistakesGetSafeAnswers) {
  LogCapture capture;
  Wall(5.0f);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, NAN, 1}));
  EXPECT_TRUE(capture.Contains("PhysicsWorld.Raycast: the ray needs a finite origin and a finite non-zero direction."));
  // The ray library aborts on origins beyond about 1.8e18: refused.
  EXPECT_FALSE(world.Raycast({0, 0, -1e30f}, {0, 0, 1}));
  EXPECT_FALSE(world.Raycast({3e18f, 0, 0}, {-1, 0, 0}));
  EXPECT_TRUE(world.RaycastAll({0, -1e19f, 0}, {0, 1, 0}).empty());
  size_t refusals = 0;
  // Two single rays and one RaycastAll are refused, each with one line; the comparison adds 1 for
  // a line that holds the text.
  for (const std::string& line : capture.Texts(LogLevel::Error))
    refusals += line.find("is farther out than ray casts can go") != std::string::npos;
  EXPECT_EQ(refusals, 3u);
  // Large but allowed origins still work. Floats near 10005 are about 0.001 apart, hence the wider
  // tolerance.
  EXPECT_NEAR(world.Raycast({0, 0, -1e4f}, {0, 0, 1})->distance, 1e4f + 5, 1e-2f);

  ColliderDesc desc;
  desc.layer = 40;
  const ColliderId clamped = world.CreateCollider(desc);
  EXPECT_EQ(world.GetLayer(clamped), 31);
  EXPECT_TRUE(capture.Contains("PhysicsWorld.CreateCollider: layer 40 is outside 0..31; using 31."));

  const std::vector<glm::vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Index 7 points past the three vertices, so the only triangle is dropped. The collider remains
  // valid without geometry, and moving it afterwards must work like any other move.
  desc.shape = ColliderShape::Mesh(positions, std::vector<uint32_t>{0, 1, 7});
  desc.layer = 0;
  const ColliderId broken = world.CreateCollider(desc);
  EXPECT_TRUE(world.IsValid(broken));
  EXPECT_TRUE(capture.ContainsSubstring("has no triangle; rays never hit it."));
  world.SetTransform(broken, At({0, 0, 1}));

  // A collider squashed flat cannot be hit, and comes back when unsquashed.
  world.SetTransform(clamped, glm::scale(At({0, 0, 2}), {1, 0, 1}));
  EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1}, INFINITY, kAllLayers)->distance, 5.0f, 1e-4f);
  world.SetTransform(clamped, At({0, 0, 2}));
  EXPECT_NEAR(world.Raycast({0, 0, 0}, {0, 0, 1}, INFINITY, kAllLayers)->distance, 1.5f, 1e-4f);
}

// A batch answers exactly as ray-by-ray queries: a random scene with layers,
// disabled and mirrored colliders, rays from one point (coherent, as the
// blending check casts them) and from everywhere, batch sizes that fill
// packets partly, and bad rays in the middle of a batch.
TEST_P(PhysicsQueries, BatchAnswersAsSingleRays) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> spread(-8.0f, 8.0f), extent(0.2f, 3.0f), angle(0.0f, 6.283f);
  std::vector<ColliderId> ids;
  for (int i = 0; i < 30; ++i) {
    ColliderDesc desc;
    desc.shape = i % 4 == 0 ? ColliderShape::Sphere({0, 0, 0}, extent(random) * 0.5f)
                            : ColliderShape::Box({0, 0, 0}, {extent(random), extent(random), extent(random)});
    glm::vec3 scale(extent(random) * 0.7f);
    if (i % 6 == 0) scale.x = -scale.x;  // mirrored
    desc.transform = glm::scale(glm::rotate(At({spread(random), spread(random), spread(random)}), angle(random),
                                            glm::normalize(glm::vec3(spread(random), spread(random), 1.0f))),
                                scale);
    desc.layer = i % 3;
    desc.enabled = i % 7 != 0;
    ids.push_back(world.CreateCollider(desc));
  }
  // This collider is a sphere that is enabled and was on layer 1, so the change takes it out of
  // both the default mask and the mask for layer 1, while the full mask still finds it.
  world.SetLayer(ids[4], kIgnoreRaycastLayer);
  // The sizes lie just below, at and just above 16, and 300 leaves a remainder of 12 when divided
  // by 16. A single ray is the smallest batch.
  for (size_t count : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(300)})
    for (bool coherent : {true, false}) {
      std::vector<glm::vec3> origins, directions;
      const glm::vec3 eye(0, 1, -12);
      for (size_t i = 0; i < count; ++i) {
        const glm::vec3 origin = coherent ? eye : glm::vec3(spread(random), spread(random), spread(random)) * 2.0f;
        origins.push_back(origin);
        // Each direction is a random target minus the origin and is left unnormalised. Coherent
        // rays aim within 2.4 of the middle on each axis, scattered ones within 8, so that many
        // pass through the scene.
        directions.push_back(glm::vec3(spread(random), spread(random), spread(random)) * (coherent ? 0.3f : 1.0f) -
                             origin);
      }
      // Slot 16 exists only in the batches of 17 and 300: the last ray of one and an inner ray of
      // the other. It accounts for the single error line expected below.
      if (count > 16) directions[16] = glm::vec3(0);  // a bad ray misses and the rest still answer
      for (uint32_t mask : {DefaultRaycastLayers, kAllLayers, 1u << 1}) {
        SCOPED_TRACE(std::to_string(count) + (coherent ? " coherent" : " scattered") + " mask " + std::to_string(mask));
        LogCapture log;
        std::vector<std::optional<RaycastHit>> batch;
        world.RaycastBatch(origins.data(), directions.data(), count, batch, 30.0f, mask);
        ASSERT_EQ(batch.size(), count);
        EXPECT_EQ(log.Texts(LogLevel::Error).size(), count > 16 ? 1u : 0u);
        for (size_t i = 0; i < count; ++i) {
          std::optional<RaycastHit> single;
          // For the zero direction no single query is made, so the optional stays empty and the
          // batch must have stored a miss in that place.
          if (glm::length(directions[i]) > 0) single = world.Raycast(origins[i], directions[i], 30.0f, mask);
          ASSERT_EQ(batch[i].has_value(), single.has_value()) << i;
          if (!single) continue;
          EXPECT_EQ(batch[i]->collider, single->collider) << i;
          EXPECT_FLOAT_EQ(batch[i]->distance, single->distance) << i;
          EXPECT_NEAR(glm::dot(batch[i]->normal, single->normal), 1.0f, 1e-5f) << i;
          EXPECT_EQ(batch[i]->triangleIndex, single->triangleIndex) << i;
        }
      }
    }
}

// Random boxes, spheres and a mesh; random rays: both backends find the same
// colliders at the same distances.
TEST(PhysicsBackends, AgreeOnARandomScene) {
  PhysicsWorld embree{PhysicsBackend::Embree};
  PhysicsWorld bullet{PhysicsBackend::Bullet};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-8.0f, 8.0f), extent(0.2f, 3.0f), angle(0.0f, 6.283f);
  for (int i = 0; i < 40; ++i) {
    ColliderDesc desc;
    if (i % 5 == 0) desc.shape = ColliderShape::Sphere({0, 0, 0}, extent(random) * 0.5f);
    else if (i % 5 == 1) desc.shape = Tetrahedron();
    else desc.shape = ColliderShape::Box({0, 0, 0}, {extent(random), extent(random), extent(random)});
    desc.transform = glm::scale(glm::rotate(At({spread(random), spread(random), spread(random)}), angle(random),
                                            glm::normalize(glm::vec3(spread(random), spread(random), 1.0f))),
                                glm::vec3(extent(random) * 0.7f));
    desc.layer = i % 7;
    // Both worlds must hand out the same ids, since the hits are compared by id further down. This
    // holds only while both get the same calls in the same order.
    ASSERT_EQ(embree.CreateCollider(desc), bullet.CreateCollider(desc));
  }
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    // Origins reach out to 16 on each axis while targets stay within 8, where the colliders are
    // centred, so rays start both among them and outside.
    const glm::vec3 origin(spread(random) * 2.0f, spread(random) * 2.0f, spread(random) * 2.0f);
    const glm::vec3 direction = glm::vec3(spread(random), spread(random), spread(random)) - origin;
    auto a = embree.Raycast(origin, direction);
    auto b = bullet.Raycast(origin, direction);
    // The message is built only when the assertion fails. Exactly one of the two has a value then,
    // so reading b whenever a is empty is valid.
    ASSERT_EQ(a.has_value(), b.has_value())
        << i << " " << (a ? a->distance : b->distance) << " slot " << (a ? a->collider.index : b->collider.index)
        << " tri " << (a ? a->triangleIndex : b->triangleIndex);
    if (!a) continue;
    ++hits;
    EXPECT_EQ(a->collider, b->collider) << i;
    EXPECT_NEAR(a->distance, b->distance, 1e-3f) << i;
    EXPECT_NEAR(glm::dot(a->normal, b->normal), 1.0f, 1e-3f) << i;
  }
  // Two backends that both missed everything would agree as well; the minimum makes sure that real
  // hits were compared.
  EXPECT_GT(hits, 500);
}

// Embree keeps colliders that stay put in one prebuilt tree and turns the
// ones that change afterwards into instances, rebuilding the tree when
// colliders come and go. Through moves, mirrorings, layer and enabled changes,
// removals, slot reuse and rebuilds, it must answer as Bullet does (and its
// batches as its single rays).
TEST(PhysicsBackends, AgreeWhileCollidersMoveComeAndGo) {
  PhysicsWorld embree{PhysicsBackend::Embree};
  PhysicsWorld bullet{PhysicsBackend::Bullet};
  std::mt19937 random(29);
  std::uniform_real_distribution<float> spread(-8.0f, 8.0f), extent(0.3f, 2.5f), angle(0.0f, 6.283f);
  // Each call draws new random numbers, so a placement is made once and the same matrix handed to
  // both worlds. A call for each world would put their colliders in different places.
  auto placement = [&](bool mirrored) {
    glm::vec3 scale(extent(random), extent(random), extent(random));
    if (mirrored) scale.y = -scale.y;
    return glm::scale(glm::rotate(At({spread(random), spread(random), spread(random)}), angle(random),
                                  glm::normalize(glm::vec3(spread(random), spread(random), 1.0f))),
                      scale * 0.6f);
  };
  std::vector<ColliderId> ids;
  auto create = [&](int i) {
    ColliderDesc desc;
    desc.shape = i % 4 == 0   ? ColliderShape::Sphere({0, 0, 0}, 0.6f)
                 : i % 4 == 1 ? Tetrahedron()
                              : ColliderShape::Box({0.2f, 0, 0}, {1, 1.5f, 1});
    desc.transform = placement(i % 5 == 0);
    desc.layer = i % 3;
    const ColliderId id = embree.CreateCollider(desc);
    EXPECT_EQ(id, bullet.CreateCollider(desc));
    return id;
  };
  ids.reserve(40);
  for (int i = 0; i < 40; ++i) ids.push_back(create(i));
  auto compare = [&](const char* step) {
    SCOPED_TRACE(step);
    // Most rays aim near a live collider, so that most of them hit.
    std::vector<glm::vec3> targets;
    // Ids destroyed in earlier steps are left out, as they have no position to aim at. At least
    // one collider must be alive, because the target is picked modulo the size of this list.
    for (const ColliderId& id : ids)
      if (embree.IsValid(id)) targets.push_back(glm::vec3(embree.GetTransform(id)[3]));
    std::vector<glm::vec3> origins, directions;
    for (int i = 0; i < 400; ++i) {
      origins.push_back(glm::vec3(spread(random), spread(random), spread(random)) * 1.5f);
      const glm::vec3 jitter = glm::vec3(spread(random), spread(random), spread(random)) * 0.1f;
      directions.push_back(targets[i % targets.size()] + jitter - origins.back());
    }
    std::vector<std::optional<RaycastHit>> batch;
    embree.RaycastBatch(origins.data(), directions.data(), origins.size(), batch, INFINITY, kAllLayers);
    int hits = 0;
    for (size_t i = 0; i < origins.size(); ++i) {
      // Single rays alternate between all layers and layer 1 alone. The batch was cast with all
      // layers, so only the odd rays can be compared with it.
      const uint32_t mask = i % 2 ? kAllLayers : 1u << 1;
      auto a = embree.Raycast(origins[i], directions[i], INFINITY, mask);
      auto b = bullet.Raycast(origins[i], directions[i], INFINITY, mask);
      ASSERT_EQ(a.has_value(), b.has_value()) << i;
      if (mask == kAllLayers) {
        ASSERT_EQ(batch[i].has_value(), a.has_value()) << i;
        if (a) {
          EXPECT_EQ(batch[i]->collider, a->collider) << i;
          EXPECT_FLOAT_EQ(batch[i]->distance, a->distance) << i;
        }
      }
      if (!a) continue;
      ++hits;
      EXPECT_EQ(a->collider, b->collider) << i;
      EXPECT_NEAR(a->distance, b->distance, 1e-3f) << i;
      EXPECT_NEAR(glm::dot(a->normal, b->normal), 1.0f, 1e-3f) << i;
    }
    EXPECT_GT(hits, 100);
    // The full hit lists are checked for the first 40 rays only, position by position, so the
    // order must match as well as the members.
    for (size_t i = 0; i < 40; ++i) {
      const auto a = embree.RaycastAll(origins[i], directions[i], INFINITY, kAllLayers);
      const auto b = bullet.RaycastAll(origins[i], directions[i], INFINITY, kAllLayers);
      ASSERT_EQ(a.size(), b.size()) << i;
      for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].collider, b[k].collider) << i;
    }
  };
  compare("as made");
  // Among the multiples of 3 the even ones become mirrored, whereas at creation it was each fifth
  // collider. Some thus change handedness in one direction and some in the other.
  for (int i = 0; i < 40; i += 3) {  // moved, some now mirrored
    const glm::mat4 m = placement(i % 2 == 0);
    embree.SetTransform(ids[i], m);
    bullet.SetTransform(ids[i], m);
  }
  for (int i = 1; i < 40; i += 6) {
    embree.SetLayer(ids[i], 0);
    bullet.SetLayer(ids[i], 0);
    embree.SetEnabled(ids[i + 1], false);
    bullet.SetEnabled(ids[i + 1], false);
  }
  compare("moved, layers and enabled flags changed");
  // All removals come before the first creation, so several slots are free at once and both worlds
  // must refill them in the same order. Colliders 2, 14, 26 and 38 were switched off above; their
  // successors start out enabled.
  for (int i = 2; i < 40; i += 4) {  // gone, their slots taken by new colliders
    embree.DestroyCollider(ids[i]);
    bullet.DestroyCollider(ids[i]);
  }
  for (int i = 2; i < 40; i += 4) ids[i] = create(i + 1);
  compare("removed and replaced");
  for (int i = 0; i < 40; i += 3) {  // moved again after settling
    const glm::mat4 m = placement(false);
    embree.SetTransform(ids[i], m);
    bullet.SetTransform(ids[i], m);
  }
  compare("moved again");
  // The 14 colliders whose number is a multiple of 3 remain, enough for the rays to aim at.
  for (int i = 0; i < 40; ++i)
    if (i % 3 != 0) {
      embree.DestroyCollider(ids[i]);
      bullet.DestroyCollider(ids[i]);
    }
  compare("most removed");
}

// The blending check's pattern: one collider off, rays through where it is,
// the collider on again, round after round. Embree keeps such colliders in
// its tree and tells rays to skip them by mask, handing the mask bits out
// anew at rebuilds; with more colliders than bits some share them. Colliders
// made off stay out of its tree until switched on. Open quads seen from
// behind make rays meet back faces first. Through all of it, batches and
// single rays must answer as Bullet does.
TEST(PhysicsBackends, AgreeWhileCollidersSwitchOffAndOnAroundQueries) {
  PhysicsWorld embree{PhysicsBackend::Embree};
  PhysicsWorld bullet{PhysicsBackend::Bullet};
  std::mt19937 random(31);
  std::uniform_real_distribution<float> spread(-8.0f, 8.0f), extent(0.4f, 2.0f), angle(0.0f, 6.283f);
  const std::vector<glm::vec3> corners = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  const std::vector<uint32_t> halves = {0, 1, 2, 0, 2, 3};
  const ColliderShape quad = ColliderShape::Mesh(corners, halves, "quad");  // one-sided
  std::vector<ColliderId> ids;
  for (int i = 0; i < 44; ++i) {  // more colliders than mask bits
    ColliderDesc desc;
    desc.shape = i % 5 == 0 ? quad : i % 5 == 1 ? Tetrahedron() : ColliderShape::Box({0, 0, 0}, {1, 1, 1});
    desc.transform = glm::scale(glm::rotate(At({spread(random), spread(random), spread(random)}), angle(random),
                                            glm::normalize(glm::vec3(spread(random), spread(random), 1.0f))),
                                glm::vec3(extent(random)));
    desc.layer = i % 4 == 3 ? 5 : 0;
    // Numbers 4, 13, 22, 31 and 40 start disabled; the loop at round 300 steps through the same
    // five.
    desc.enabled = i % 9 != 4;  // a few made off
    const ColliderId id = embree.CreateCollider(desc);
    ASSERT_EQ(id, bullet.CreateCollider(desc));
    ids.push_back(id);
  }
  auto compare = [&](glm::vec3 aim, int round) {
    std::vector<glm::vec3> origins, directions;
    for (int i = 0; i < 48; ++i) {
      // Rays start between z = -14.4 and -16, clear of the colliders, whose farthest corners reach
      // about z = -12.
      origins.push_back(glm::vec3(spread(random), spread(random), -14.0f - extent(random)));
      directions.push_back(aim + glm::vec3(spread(random), spread(random), spread(random)) * 0.15f - origins.back());
    }
    std::vector<std::optional<RaycastHit>> batch;
    embree.RaycastBatch(origins.data(), directions.data(), origins.size(), batch, INFINITY, kAllLayers);
    for (size_t i = 0; i < origins.size(); ++i) {
      // Every third ray sees only layer 5, which holds a quarter of the colliders, so masks by
      // layer and by switched-off collider work together.
      const uint32_t mask = i % 3 ? kAllLayers : 1u << 5;
      const auto a = embree.Raycast(origins[i], directions[i], INFINITY, mask);
      const auto b = bullet.Raycast(origins[i], directions[i], INFINITY, mask);
      ASSERT_EQ(a.has_value(), b.has_value()) << round << " " << i;
      if (a) {
        EXPECT_EQ(a->collider, b->collider) << round << " " << i;
        EXPECT_NEAR(a->distance, b->distance, 1e-3f) << round << " " << i;
      }
      // The batch used all layers, so it needs its own Bullet answer where the single rays were
      // narrowed to layer 5.
      const auto c = bullet.Raycast(origins[i], directions[i], INFINITY, kAllLayers);
      ASSERT_EQ(batch[i].has_value(), c.has_value()) << round << " " << i;
      if (c) {
        EXPECT_EQ(batch[i]->collider, c->collider) << round << " " << i;
      }
    }
  };
  for (int round = 0; round < 600; ++round) {
    // 7 and 44 have no common factor, so 44 rounds visit each collider once, in a scattered order.
    // The 600 rounds make 13 full passes and 28 rounds more.
    const ColliderId id = ids[static_cast<size_t>(round) * 7 % ids.size()];
    const glm::vec3 at(embree.GetTransform(id)[3]);
    // The earlier state is put back after the query, so a collider that was made off is not
    // switched on by its turn.
    const bool wasOn = embree.IsEnabled(id);
    embree.SetEnabled(id, false);
    bullet.SetEnabled(id, false);
    compare(at, round);
    embree.SetEnabled(id, wasOn);
    bullet.SetEnabled(id, wasOn);
    // From here on these five read as enabled at their turn, so they are switched off and on like
    // the rest for the remaining rounds.
    if (round == 300)  // the ones made off come on, and stay hit
      for (size_t i = 4; i < ids.size(); i += 9) {
        embree.SetEnabled(ids[i], true);
        bullet.SetEnabled(ids[i], true);
        compare(glm::vec3(embree.GetTransform(ids[i])[3]), round);
      }
  }
}

// Each parameterised test runs once for each listed backend, and the lambda supplies the suffix of
// its name. Names must be unique within the suite, so a further backend needs a name of its own
// here.
INSTANTIATE_TEST_SUITE_P(Backends, PhysicsQueries, ::testing::Values(PhysicsBackend::Embree, PhysicsBackend::Bullet),
                         [](const auto& info) { return info.param == PhysicsBackend::Embree ? "Embree" : "Bullet"; });

}  // namespace
