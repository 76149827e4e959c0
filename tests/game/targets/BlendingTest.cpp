// The rule of the game: whether a target blends with what lies behind it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/targets/BackgroundLink.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

namespace {

const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);

// Records the removal events of one test.
struct RemovalRecorder {
  std::vector<RemovalTarget*> removed;
  std::vector<std::vector<Renderer*>> receivers;
  int noParams = 0;
  void On(RemovalTarget* t, ReceiverSet& r) {
    removed.push_back(t);
    std::vector<Renderer*> v;
    for (auto& h : r) v.push_back(h.Get());
    receivers.push_back(v);
  }
  void OnNoParams() { ++noParams; }
  RemovalRecorder() {
    GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &RemovalRecorder::On);
    GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Subscribe(this, &RemovalRecorder::OnNoParams);
  }
  ~RemovalRecorder() {
    GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &RemovalRecorder::On);
    GameEvents::OnRemovalTargetRemoveTriggeredNoParams.Unsubscribe(this, &RemovalRecorder::OnNoParams);
  }
};

Renderer* RendererOf(GameObject* go) { return go->GetComponent<Renderer>(); }

}  // namespace

class BlendingTest : public RoomFixture {
 protected:
  RemovalRecorder events;
};

// ---- the ray casts the rule stands on ---------------------------------------

struct FaceCase {
  const char* mesh;
  WallCollider collider;
  Vector3 euler;  // rotation of the wall
};

class WallFaceTest : public RoomFixture, public ::testing::WithParamInterface<FaceCase> {};

// A camera ray meets a wall at its front face, the one towards the camera,
// whatever collider the wall carries.
TEST_P(WallFaceTest, CameraRayHitsTheFaceTowardsTheCamera) {
  const FaceCase& c = GetParam();
  GameObject* go = GameObject::Create("Wall");
  go->transform()->SetPosition(Vector3(0, 0, 5));
  go->transform()->SetEulerAngles(c.euler);
  go->AddComponent<MeshFilter>()->SetSharedMesh(AssetDatabase::Current().Load<Mesh>(std::string("builtin:") + c.mesh));
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kTeal));
  if (c.collider == WallCollider::Box) go->AddComponent<BoxCollider>();
  else go->AddComponent<MeshCollider>();
  Frame();
  Ray ray = camera->ViewportPointToRay(Vector3(0.5f, 0.5f, 0));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit)) << c.mesh;
  // Flat meshes lie in their plane at z = 5; a cube's front face is at 4.5.
  const bool cube = std::string(c.mesh) == "Cube";
  EXPECT_NEAR(hit.point.z, cube ? 4.5f : 5.0f, 1e-4f) << c.mesh;
  EXPECT_NEAR(hit.distance, hit.point.z - ray.origin.z, 1e-4f);
  EXPECT_LT(hit.normal.z, -0.99f) << c.mesh;  // facing the ray
}

INSTANTIATE_TEST_SUITE_P(Meshes, WallFaceTest,
                         ::testing::Values(FaceCase{"Cube", WallCollider::Box, Vector3(0)},
                                           FaceCase{"Cube", WallCollider::Mesh, Vector3(0)},
                                           FaceCase{"Quad", WallCollider::Mesh, Vector3(0)},
                                           // The plane faces +Y; turned by -90 about X it faces -Z.
                                           FaceCase{"Plane", WallCollider::Mesh, Vector3(-90, 0, 0)}));

// ---- full blending and its receivers -----------------------------------------

TEST_F(BlendingTest, TargetBeforeSameColouredWallBlendsWithThatWall) {
  GameObject* wall = BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Provider(Mat(Color::White()));
  Run(0.25f);  // the camera has been "still" only since start: nothing yet
  EXPECT_TRUE(t->IsActive());
  Run(0.3f);
  ASSERT_EQ(events.removed.size(), 1u);
  EXPECT_EQ(events.removed[0], t);
  EXPECT_EQ(events.noParams, 1);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(events.receivers[0], std::vector<Renderer*>{RendererOf(wall)});
}

TEST_F(BlendingTest, OneVertexBeforeAnotherColourPreventsRemovalButStillPartlyBlends) {
  BackWall(Mat(kTeal));
  // A coral strip behind the target's right edge (x = 0.5), between it and the wall.
  Wall("Strip", Vector3(0.5f, 0, 2), Vector3(0.2f, 3, 0.2f), Mat(kCoral));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  Run(1.0f);
  EXPECT_TRUE(t->IsActive());
  EXPECT_TRUE(events.removed.empty());
  EXPECT_TRUE(t->PartiallyBlends());
}

TEST_F(BlendingTest, TargetPartlyOffScreenNeverBlends) {
  BackWall(Mat(kTeal));
  // The view ends at x = 2.8125; the cube spans 2.4 to 3.4.
  RemovalTarget* t = Target("Box", Mat(kTeal), Vector3(2.9f, 0, 0));
  Run(1.0f);
  EXPECT_TRUE(t->IsActive());
  EXPECT_TRUE(t->PartiallyBlends());  // the vertices in view see teal
}

TEST_F(BlendingTest, NothingIsTestedWhileTheCameraMovesAndForAMomentAfter) {
  BackWall(Mat(kTeal));
  RemovalTarget* t = Target("Box", Mat(kTeal));
  orbit->interactable = false;  // the finger moves, the camera stays
  auto* input = InputSystem::Current();
  input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(100, 100)));
  Frame();
  for (int i = 1; i <= 60; ++i) {
    input->Push(InputEvent::TouchAt(InputEventType::TouchMove, 0, Vector2(100 + i, 100)));
    Frame();
  }
  EXPECT_TRUE(t->IsActive());
  EXPECT_FLOAT_EQ(orbit->timeSinceLastMove, 0);
  input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(160, 100)));
  Run(0.25f);
  EXPECT_TRUE(t->IsActive()) << "0.25 s after the last movement";
  Run(0.25f);
  EXPECT_FALSE(t->IsActive());
}
