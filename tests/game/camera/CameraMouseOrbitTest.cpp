// The orbit camera: drag gains, the speed factor, the upside-down yaw, the
// pitch wrap and clamp, and the stillness measure.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"

using namespace engine;

struct ClampCase {
  float angle, min, max, want;
};

class ClampAngleTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampAngleTest, WrapsIntoHalfTurnsThenClamps) {
  const ClampCase& c = GetParam();
  EXPECT_FLOAT_EQ(CameraMouseOrbit::ClampAngle(c.angle, c.min, c.max), c.want);
}

INSTANTIATE_TEST_SUITE_P(Angles, ClampAngleTest,
                         ::testing::Values(ClampCase{350, -20, 80, -10}, ClampCase{-200, -20, 80, 80},
                                           ClampCase{750, -20, 80, 30}, ClampCase{-20, -20, 80, -20},
                                           ClampCase{-100, -20, 80, -20}, ClampCase{540, -180, 180, 180},
                                           ClampCase{-540, -180, 180, -180},
                                           // Past 1e10 adding 360 no longer changes a float.
                                           ClampCase{1e10f, -180, 180, -80}, ClampCase{-1e10f, -180, 180, 80}));

// Angles no loop could wrap (or none at all) come back at once, in range.
TEST(ClampAngle, HugeAndNonFiniteAnglesReturnInRange) {
  for (float a : {5e30f, -5e30f, 3.4e38f, INFINITY, -INFINITY, NAN}) {
    float r = CameraMouseOrbit::ClampAngle(a, -20, 80);
    EXPECT_TRUE(r >= -20 && r <= 80) << a << " gave " << r;
  }
}

class OrbitDragTest : public RoomFixture {
 protected:
  // Presses at (100, 100) in one frame, then moves by `delta` pixels in the
  // next, stepped by `dt`; the change of (InputX, InputY) in that frame.
  Vector2 DragOnce(Vector2 delta, float dt = 1 / 60.f) {
    auto* input = InputSystem::Current();
    input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(100, 100)));
    Frame();
    Vector2 before(orbit->InputX(), orbit->InputY());
    input->Push(InputEvent::TouchAt(InputEventType::TouchMove, 0, Vector2(100, 100) + delta));
    rt.Step(dt);
    return Vector2(orbit->InputX(), orbit->InputY()) - before;
  }
};

struct DragCase {
  const char* name;
  float dpi;
  Vector2 delta;
  float dt;
  Vector2 want;  // change of InputX, InputY
};

class OrbitDragGainTest : public OrbitDragTest, public ::testing::WithParamInterface<DragCase> {};

// With dpi d and a move of p pixels in t seconds, the factor is
// s = clamp(|p| / d / t, 0, 2.25) and the turn s * p / d * speed * 10; with
// an unknown dpi the turn is speed * p / screen size * 60.
TEST_P(OrbitDragGainTest, TurnPerFrame) {
  const DragCase& c = GetParam();
  Screen::SetDpi(c.dpi);
  Vector2 d = DragOnce(c.delta, c.dt);
  EXPECT_NEAR(d.x, c.want.x, 1e-3f) << c.name;
  EXPECT_NEAR(d.y, c.want.y, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Gains, OrbitDragGainTest,
                         ::testing::Values(
                             // 1 px at 100 dpi in 1/60 s: s = 0.6, turn 0.6 * 0.01 * 1200 = 7.2.
                             DragCase{"slow", 100, Vector2(1, 0), 1 / 60.f, Vector2(7.2f, 0)},
                             // 10 px: s = 6, held at 2.25: 2.25 * 0.1 * 1200 = 270.
                             DragCase{"flick_is_limited", 100, Vector2(10, 0), 1 / 60.f, Vector2(270, 0)},
                             // Upwards 1 px lowers the pitch target by 7.2.
                             DragCase{"vertical", 100, Vector2(0, 1), 1 / 60.f, Vector2(0, -7.2f)},
                             // A touch without a time step: factor 1, 10 px = 0.1 in * 1200 = 120.
                             DragCase{"no_time_step", 100, Vector2(10, 0), 0, Vector2(120, 0)},
                             // Unknown dpi: 120 * 10 / 540 * 60.
                             DragCase{"unknown_dpi", 0, Vector2(10, 0), 1 / 60.f, Vector2(120.f * 10 / 540 * 60, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Past the vertical the camera is upside down: the same drag turns the yaw
// the other way; the pitch wraps at 180.
TEST_F(OrbitDragTest, UpsideDownYawAndPitchWrap) {
  Screen::SetDpi(100);
  orbit->SetRotation(0, 100);
  EXPECT_NEAR(DragOnce(Vector2(1, 0)).x, -7.2f, 1e-3f);
  auto* input = InputSystem::Current();
  input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(0)));
  Frame();

  orbit->SetRotation(0, 179);
  // Down and right by 1 px each: s = sqrt(2) * 0.6, each axis turns 10.18.
  const float turn = std::sqrt(2.0f) * 0.6f * 0.01f * 1200;
  Vector2 d = DragOnce(Vector2(1, -1));  // the pitch target rises past 180
  EXPECT_NEAR(orbit->InputY(), 179 + turn - 360, 1e-3f);
  EXPECT_NEAR(d.x, -turn, 1e-3f);  // -170.8 is past -90: still upside down

  input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(0)));
  Frame();
  orbit->SetRotation(0, 10);
  EXPECT_NEAR(DragOnce(Vector2(1, 0)).x, 7.2f, 1e-3f);
}

TEST_F(OrbitDragTest, LockedOrNotInteractableIgnoresDragsButCountsMoves) {
  Screen::SetDpi(100);
  for (int mode = 0; mode < 2; ++mode) {
    orbit->locked = mode == 0;
    orbit->interactable = mode == 0;
    Run(0.5f);
    EXPECT_GT(orbit->timeSinceLastMove, 0.4f);
    EXPECT_FLOAT_EQ(DragOnce(Vector2(5, 5)).x, 0);
    EXPECT_FLOAT_EQ(orbit->timeSinceLastMove, 0);
    InputSystem::Current()->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(0)));
    Frame();
  }
}

TEST_F(OrbitDragTest, TouchOverUiDoesNotCountAsAMove) {
  // A button-sized image in the lower left, under the drag's start point.
  GameObject* canvasObject = GameObject::Create("Canvas");
  canvasObject->AddComponent<Canvas>();
  canvasObject->AddComponent<RectTransform>();
  GameObject* button = GameObject::Create("Button");
  button->transform()->SetParent(canvasObject->transform(), false);
  button->AddComponent<RectTransform>()->Place(Vector2(0, 0), Vector2(800, 800), Vector2(0, 0));
  button->AddComponent<Image>();
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  Run(0.5f);
  float still = orbit->timeSinceLastMove;
  EXPECT_GT(still, 0.4f);
  EXPECT_EQ(DragOnce(Vector2(5, 5)), Vector2(0, 0));  // neither turns the camera
  EXPECT_GT(orbit->timeSinceLastMove, still);         // nor counts as a move
}

TEST_F(OrbitDragTest, MissingReferenceTransformWarnsEveryFrameAndKeepsThePoint) {
  orbit->targetMode = TargetMode::Transform;
  orbit->targetPosition = Vector3(1, 2, 3);
  Run(0.1f);
  EXPECT_EQ(log.Count("Reference transform is not set."), 6u);
  EXPECT_EQ(orbit->targetPosition, Vector3(1, 2, 3));
  GameObject* focus = GameObject::Create("Focus");
  focus->transform()->SetPosition(Vector3(4, 5, 6));
  orbit->targetTransform = focus->transform();
  Frame();
  EXPECT_EQ(orbit->targetPosition, Vector3(4, 5, 6));
  EXPECT_EQ(log.Count("Reference transform is not set."), 6u);
}

TEST_F(OrbitDragTest, DriftWithoutZoomChangesTheDistanceEveryFrame) {
  orbit->autoMovement = true;
  const float x0 = orbit->InputX(), y0 = orbit->InputY();
  Run(0.5f);  // 30 frames
  EXPECT_NEAR(orbit->distanceHorizontal, 10 - 30 * 0.1f, 1e-4f);
  EXPECT_NEAR(orbit->InputX() - x0, 0.2f * 0.5f * 400, 1e-2f);
  EXPECT_NEAR(orbit->InputY() - y0, -0.1f * 0.5f * 400, 1e-2f);
}

// A touch far outside the screen makes no angle the camera cannot hold: the
// frame ends (the pitch clamp used to loop for ever), and later drags turn
// the camera as usual.
TEST_F(OrbitDragTest, ATouchFarOffTheScreenLeavesTheCameraUsable) {
  Screen::SetDpi(100);
  orbit->clampAngle = true;
  for (float far : {5e30f, 3e38f}) {
    auto* input = InputSystem::Current();
    input->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, Vector2(100, 100)));
    Frame();
    input->Push(InputEvent::TouchAt(InputEventType::TouchMove, 0, Vector2(far, far)));
    Frame();
    EXPECT_TRUE(std::isfinite(orbit->InputX())) << far;
    EXPECT_GE(orbit->InputY(), orbit->yMinLimit) << far;
    EXPECT_LE(orbit->InputY(), orbit->yMaxLimit) << far;
    EXPECT_TRUE(std::isfinite(cameraObject->transform()->position().x)) << far;
    input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(0)));
    Frame();
    EXPECT_NEAR(DragOnce(Vector2(1, 0)).x, 7.2f, 1e-2f) << far;
    input->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, Vector2(0)));
    Frame();
  }
}

// Numbers a scene may hold but the camera cannot use are held to ranges it
// can: the camera stays at a finite place from which rays can be cast.
TEST_F(OrbitDragTest, FieldsBeyondUseAreHeldToSaneRanges) {
  orbit->distanceHorizontal = 1e31f;
  orbit->distanceVertical = -INFINITY;
  orbit->damping = NAN;
  orbit->autoMovement = true;
  orbit->autoSpeedX = 1e30f;
  orbit->autoSpeedDistance = 1e35f;
  Run(0.5f);
  Vector3 p = cameraObject->transform()->position();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(p[i]));
    EXPECT_LE(std::fabs(p[i]), 1e6f);
  }
  EXPECT_TRUE(std::isfinite(orbit->InputX()));
  EXPECT_FLOAT_EQ(orbit->damping, 3);  // a NaN takes the default
  RaycastHit hit;
  Ray ray = camera->ViewportPointToRay(Vector3(0.5f, 0.5f, 0));
  EXPECT_FALSE(Physics::Raycast(ray, hit));  // nothing to hit, and no abort
}
