// The developer tools: the pickup's strict limits, the drag lock, objects
// that exist only on some platforms, and debug lines seen only in the
// development view.
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugLines.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/devtools/DebugDraw.h"
#include "game/devtools/DragObjectManager.h"
#include "game/devtools/DragObjectOnPath.h"
#include "game/devtools/PickupObjectController.h"
#include "game/devtools/PlatformRestrictedObject.h"

using namespace engine;

struct PickupCase {
  const char* name;
  float mass, distance;  // the box's mass and the distance of its near face
  bool picked;
};

class PickupTest : public RoomFixture, public ::testing::WithParamInterface<PickupCase> {
 protected:
  void PressE() {
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::E));
    Frame();
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyUp, KeyCode::E));
    Frame();
  }
};

// The camera at z = -10 looks along +Z; a box whose near face stands
// `distance` from the near plane's ray origin, of `mass`. Both limits are
// strict: mass 10 or distance 5 is not picked up.
TEST_P(PickupTest, PicksUpOnlyInsideTheStrictLimits) {
  const auto& c = GetParam();
  const float nearPlane = camera->nearClipPlane;
  GameObject* box = Wall("Box", Vector3(0, 0, -10 + nearPlane + c.distance + 0.5f), Vector3(1), Mat(Color::White()));
  auto* body = box->AddComponent<Rigidbody>();
  body->mass = c.mass;
  auto* pickup = cameraObject->AddComponent<PickupObjectController>();
  Frame();
  PressE();
  EXPECT_EQ(pickup->_isCarrying, c.picked);
  if (!c.picked) return;
  EXPECT_EQ(box->transform()->parent(), cameraObject->transform());
  EXPECT_TRUE(body->isKinematic);
  EXPECT_FALSE(body->useGravity);
  PressE();
  EXPECT_FALSE(pickup->_isCarrying);
  EXPECT_EQ(box->transform()->parent(), nullptr);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(body->useGravity);
}

INSTANTIATE_TEST_SUITE_P(Limits, PickupTest,
                         ::testing::Values(PickupCase{"Light", 9.9f, 3, true}, PickupCase{"MassTen", 10, 3, false},
                                           PickupCase{"Near", 1, 4.9f, true}, PickupCase{"DistanceFive", 1, 5, false},
                                           PickupCase{"Far", 1, 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Dropping after the carried object was destroyed clears the two fields only.
TEST_F(RoomFixture, DropAfterTheCarriedObjectIsGoneOnlyClears) {
  GameObject* box = Wall("Box", Vector3(0, 0, -7), Vector3(1), Mat(Color::White()));
  box->AddComponent<Rigidbody>();
  auto* pickup = cameraObject->AddComponent<PickupObjectController>();
  Frame();
  auto press = [&] {
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::E));
    Frame();
    InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyUp, KeyCode::E));
    Frame();
  };
  press();
  ASSERT_TRUE(pickup->_isCarrying);
  GameObject::DestroyImmediate(box);
  Frame();
  press();
  EXPECT_FALSE(pickup->_isCarrying);
  EXPECT_FALSE(pickup->_carriedObject);
}

class DragLockTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    GameObject* handle = Wall("Handle", Vector3(0, 0, 0), Vector3(2), Mat(Color::White()));
    GameObject* grip = GameObject::Create("Grip");
    grip->transform()->SetParent(handle->transform(), false);
    handle->AddComponent<DragObjectOnPath>();
    Wall("Other", Vector3(0, 3, 0), Vector3(2), Mat(Color::White()));
    manager = GameObject::Create("Drag")->AddComponent<DragObjectManager>();
    Frame();
  }
  // Screen point of a world position.
  Vector2 At(const Vector3& world) { return Vector2(camera->WorldToScreenPoint(world)); }
  void Press(Vector2 p) {
    InputSystem::Current()->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, p));
    Frame();
  }
  void Release(Vector2 p) {
    InputSystem::Current()->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, p));
    Frame();
  }
  DragObjectManager* manager = nullptr;
};

// The path component logs that its spline is missing and disables itself.
TEST_F(DragLockTest, PathComponentSaysItHasNoSpline) { EXPECT_EQ(log.Count("Spline is not set on Handle"), 1u); }

// A press on the object locks the camera until the release; a press beside
// it leaves the lock as it was; a release always clears it.
TEST_F(DragLockTest, PressOnTheObjectLocksUntilRelease) {
  Press(At(Vector3(0)));
  EXPECT_TRUE(orbit->locked);
  Frame();
  EXPECT_TRUE(orbit->locked) << "held";
  Release(At(Vector3(0)));
  EXPECT_FALSE(orbit->locked);

  Press(At(Vector3(0, 3, 0)));
  EXPECT_FALSE(orbit->locked) << "no drag component there";
  Release(At(Vector3(0, 3, 0)));
  orbit->locked = true;
  Press(At(Vector3(0, 3, 0)));
  EXPECT_TRUE(orbit->locked) << "a press elsewhere leaves the lock as it was";
  Release(At(Vector3(0, 3, 0)));
  EXPECT_FALSE(orbit->locked) << "a release clears it";
}

// After the level is complete the manager no longer reacts, not even to the
// release that would clear the lock.
TEST_F(DragLockTest, NothingAfterLevelCompletion) {
  Press(At(Vector3(0)));
  ASSERT_TRUE(orbit->locked);
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  Release(At(Vector3(0)));
  EXPECT_TRUE(orbit->locked);
  orbit->locked = false;
  Press(At(Vector3(0)));
  EXPECT_FALSE(orbit->locked);
}

struct PlatformCase {
  const char* name;
  std::vector<RuntimePlatform> list;
  bool active;
};

class PlatformRestrictedTest : public RoomFixture, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformRestrictedTest, StaysActiveOnlyOnListedPlatforms) {
  GameObject* go = GameObject::Create("OnlySome");
  go->SetActive(false);
  go->AddComponent<PlatformRestrictedObject>()->enabledOnPlatforms = GetParam().list;
  go->SetActive(true);
  EXPECT_EQ(go->activeSelf(), GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PlatformRestrictedTest,
    ::testing::Values(PlatformCase{"Empty", {}, false}, PlatformCase{"ThisOne", {Application::Platform()}, true},
                      PlatformCase{"Mobile", {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer}, false},
                      PlatformCase{"AmongOthers", {RuntimePlatform::WebGLPlayer, Application::Platform()}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Debug lines exist only while the development view is on: boxes are twelve
// edges, points three crossed lines, and a line with a duration outlives its
// frame.
TEST_F(RoomFixture, DebugLinesOnlyInTheDevelopmentView) {
  DebugDraw::DrawPoint(Vector3(0), Color::Red(), 0.1f);
  EXPECT_EQ(DebugLines::count(), 0u);
  DebugLines::SetEnabled(true);
  DebugDraw::DrawPoint(Vector3(0), Color::Red(), 0.1f);
  DebugDraw::DrawCube(Vector3(1), Color::Green(), 1);
  EXPECT_EQ(DebugLines::Collect().size(), 15u);
  GameObject* box = Wall("Box", Vector3(0), Vector3(2), Mat(Color::White()));
  DebugDraw::DrawBounds(box->GetComponent<Renderer>(), Color::Blue(), 1);
  Frame();
  EXPECT_EQ(DebugLines::Collect().size(), 12u) << "only the box with a duration is left";
  Run(1.1f);
  EXPECT_EQ(DebugLines::Collect().size(), 0u);
  DebugLines::SetEnabled(false);
}
