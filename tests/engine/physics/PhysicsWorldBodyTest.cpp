/*
 * Simulates boxes and spheres falling under gravity and checks where they come to rest. The
 * fixture makes the floor first, as a collider with no body, so it holds still and takes slot 0.
 * Tests then add cubes, give them bodies, advance the world in fixed frames and read poses back.
 * Gravity, kinematic mode, frozen rotation, enabling and removal are switched between runs, and
 * expected heights follow from the floor's top face lying at y = 0.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

glm::mat4 At(glm::vec3 position) { return glm::translate(glm::mat4(1.0f), position); }

class PhysicsBodies : public ::testing::Test {
 protected:
  PhysicsWorld world;
  ColliderId floor;

  PhysicsBodies() {
    ColliderDesc desc;
    desc.shape = ColliderShape::Box({0, 0, 0}, {20, 1, 20});
    desc.transform = At({0, -0.5f, 0});  // top face at y = 0
    floor = world.CreateCollider(desc);
  }

  ColliderId Cube(glm::vec3 position, float size = 1.0f) {
    ColliderDesc desc;
    desc.shape = ColliderShape::Box({0, 0, 0}, glm::vec3(size));
    desc.transform = At(position);
    return world.CreateCollider(desc);
  }

  void Run(float seconds) {
    // The loop sums floats, so the number of frames can differ by one from the exact quotient;
    // checks after a run need tolerances.
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.Step(1.0f / 60.0f);
  }
};

TEST_F(PhysicsBodies, FallingCubeComesToRestOnTheFloorAndQueriesFollowIt) {
  const ColliderId cube = Cube({0, 3, 0});
  ASSERT_TRUE(world.AddRigidBody(cube, RigidBodyDesc{}));
  EXPECT_TRUE(world.HasRigidBody(cube));
  EXPECT_FALSE(world.HasRigidBody(floor));
  Run(0.3f);
  // Free fall for 0.3 s covers about 0.44 units, so the cube should be near y = 2.56, still in the
  // air.
  const float midway = world.GetPose(cube)->position.y;
  EXPECT_LT(midway, 3.0f);
  EXPECT_GT(midway, 0.5f);
  Run(2.5f);
  const Pose pose = *world.GetPose(cube);
  EXPECT_NEAR(pose.position.y, 0.5f, 0.05f);
  EXPECT_NEAR(pose.position.x, 0.0f, 0.01f);
  // The collider moved with the body: a ray from above hits its top face.
  auto hit = world.Raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, cube);
  EXPECT_NEAR(hit->distance, 10.0f - (pose.position.y + 0.5f), 1e-3f);
  EXPECT_NEAR(world.GetTransform(cube)[3].y, pose.position.y, 1e-6f);
}

TEST_F(PhysicsBodies, GravityOffKinematicAndFrozenRotation) {
  RigidBodyDesc floating;
  floating.useGravity = false;
  const ColliderId still = Cube({-5, 3, 0});
  world.AddRigidBody(still, floating);

  RigidBodyDesc kinematic;
  kinematic.isKinematic = true;
  const ColliderId moved = Cube({5, 3, 0});
  world.AddRigidBody(moved, kinematic);

  // Lands on one corner of a step and would topple, unless rotation is frozen.
  ColliderDesc step;
  step.shape = ColliderShape::Box({0, 0, 0}, {1, 1, 1});
  // The step spans x 0.1 to 1.1 and the cube x -0.5 to 0.5, so the cube's centre has no support
  // beneath it.
  step.transform = At({0.6f, 0.5f, 5.0f});
  world.CreateCollider(step);
  RigidBodyDesc upright;
  upright.freezeRotation = true;
  const ColliderId frozen = Cube({0, 2, 5});
  world.AddRigidBody(frozen, upright);

  Run(1.0f);
  EXPECT_NEAR(world.GetPose(still)->position.y, 3.0f, 1e-4f);
  EXPECT_NEAR(world.GetPose(moved)->position.y, 3.0f, 1e-4f);
  const glm::quat rotation = world.GetPose(frozen)->rotation;
  // A quaternion and its negative are the same rotation, so the sign of w does not matter.
  EXPECT_NEAR(std::abs(rotation.w), 1.0f, 1e-4f);
  EXPECT_GT(world.GetPose(frozen)->position.y, 1.4f);  // rests on the step

  world.SetTransform(moved, At({5, 1, 0}));
  Run(0.1f);
  EXPECT_NEAR(world.GetPose(moved)->position.y, 1.0f, 1e-4f);

  // From y = 3 the drop to rest is 2.5 units, about 0.7 s, which leaves time to settle.
  world.SetUseGravity(still, true);
  world.SetKinematic(moved, false);
  Run(1.5f);
  EXPECT_NEAR(world.GetPose(still)->position.y, 0.5f, 0.05f);
  EXPECT_NEAR(world.GetPose(moved)->position.y, 0.5f, 0.05f);

  world.SetKinematic(moved, true);
  world.SetLinearVelocity(still, {0, 5, 0});
  EXPECT_NEAR(world.GetLinearVelocity(still).y, 5.0f, 1e-5f);
}

TEST_F(PhysicsBodies, StepRunsWholeFixedStepsAndCarriesTheRest) {
  world.SetFixedTimeStep(0.02f);
  EXPECT_EQ(world.Step(0.05f), 2);
  EXPECT_EQ(world.Step(0.01f), 1);  // 0.01 carried + 0.01
  EXPECT_EQ(world.Step(0.019f), 0);
  EXPECT_EQ(world.Step(0.001f), 1);
  EXPECT_EQ(world.Step(10.0f), 8);  // a long frame is capped
  // Ten seconds are 500 steps of 0.02, of which 8 ran. Had the others been carried over, this
  // empty frame would run many more than one.
  EXPECT_LE(world.Step(0.0f), 1);
  EXPECT_EQ(world.Step(-1.0f), 0);

  // A body falls the same way however the frames are cut.
  PhysicsWorld coarse, fine;
  ColliderDesc desc;
  desc.shape = ColliderShape::Sphere({0, 0, 0}, 0.5f);
  desc.transform = At({0, 10, 0});
  const ColliderId a = coarse.CreateCollider(desc);
  const ColliderId b = fine.CreateCollider(desc);
  coarse.AddRigidBody(a);
  fine.AddRigidBody(b);
  for (int i = 0; i < 10; ++i) coarse.Step(0.04f);
  for (int i = 0; i < 40; ++i) fine.Step(0.01f);
  // Both worlds simulate 0.4 s, and exact equality holds only if they ran the same steps.
  EXPECT_EQ(coarse.GetPose(a)->position.y, fine.GetPose(b)->position.y);
  EXPECT_NEAR(coarse.GetPose(a)->position.y, 10.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.05f);
}

TEST_F(PhysicsBodies, DisabledAndDestroyedCollidersLeaveTheSimulation) {
  const ColliderId cube = Cube({0, 2, 0});
  world.AddRigidBody(cube);
  world.SetEnabled(floor, false);
  Run(1.0f);
  EXPECT_LT(world.GetPose(cube)->position.y, -1.0f);  // fell through

  LogCapture capture;
  EXPECT_FALSE(world.AddRigidBody(cube));
  EXPECT_TRUE(capture.Contains("PhysicsWorld.AddRigidBody: collider 1:1 already has a rigid body."));
  world.SetKinematic(floor, true);
  EXPECT_TRUE(capture.Contains("PhysicsWorld.SetKinematic: collider 0:1 has no rigid body."));
  // The body must go with its collider, or the next cube could inherit it.
  world.DestroyCollider(cube);
  EXPECT_FALSE(world.HasRigidBody(cube));
  Run(0.1f);
  const ColliderId again = Cube({0, 2, 0});
  EXPECT_FALSE(world.HasRigidBody(again));
  world.RemoveRigidBody(again);
  EXPECT_TRUE(world.AddRigidBody(again));
  world.RemoveRigidBody(again);
  // With a body left behind, half a second of gravity would move the cube by more than a unit.
  Run(0.5f);
  EXPECT_NEAR(world.GetPose(again)->position.y, 2.0f, 1e-6f);
}

}  // namespace
