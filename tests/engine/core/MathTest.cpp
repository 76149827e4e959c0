/*
 * Pins the conventions of the rotation, scalar, colour and bounds helpers with values that can be
 * worked out by hand. Rotations are mostly judged by where they send the forward and up axes, or
 * by the angles read back. Comparisons allow a small float error.
 */
#include <gtest/gtest.h>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

using namespace engine;

namespace {
void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerConventions) {
  // Yaw turns forward towards +X, pitch tilts it down, roll keeps forward.
  ExpectVec(Rotation::Forward(Rotation::Euler(0, 90, 0)), {1, 0, 0});
  ExpectVec(Rotation::Forward(Rotation::Euler(90, 0, 0)), {0, -1, 0});
  ExpectVec(Rotation::Forward(Rotation::Euler(0, 0, 90)), {0, 0, 1});
  ExpectVec(Rotation::Up(Rotation::Euler(0, 0, 90)), {-1, 0, 0});
  // z first, then x, then y.
  Quaternion q = Rotation::Euler(30, 40, 50);
  // The rightmost factor acts first, so this product spells out roll, pitch, yaw.
  Quaternion manual =
      Rotation::AngleAxis(40, {0, 1, 0}) * Rotation::AngleAxis(30, {1, 0, 0}) * Rotation::AngleAxis(50, {0, 0, 1});
  EXPECT_LT(Rotation::Angle(q, manual), 0.1f);
}

TEST(Math, EulerAnglesReadBackInRange) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{30, 40, 50}, {30, 40, 50}}, {{-10, 0, 0}, {350, 0, 0}},     {{0, -90, 0}, {0, 270, 0}},
      {{10, 370, 0}, {10, 10, 0}},  {{80, 200, 10}, {80, 200, 10}},
  };
  for (const Case& c : cases) {
    Vector3 e = Rotation::EulerAngles(Rotation::Euler(c.in));
    ExpectVec(e, c.out, 2e-3f);
    // Half-open range: -10 reads back as 350 and 370 as 10, while a full turn must read as 0, not
    // 360.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(Math, LookRotationAndSlerp) {
  Quaternion q = Rotation::LookRotation({1, 0, 0}, {0, 1, 0});
  ExpectVec(Rotation::Forward(q), {1, 0, 0});
  ExpectVec(Rotation::Up(q), {0, 1, 0});
  Quaternion half = Rotation::Slerp(Rotation::Identity(), Rotation::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(Rotation::EulerAngles(half).y, 45, 1e-3);
  // Shortest way: 350 degrees of yaw is 10 degrees the other way.
  Quaternion s = Rotation::Slerp(Rotation::Identity(), Rotation::Euler(0, 350, 0), 0.5f);
  EXPECT_NEAR(Rotation::EulerAngles(s).y, 355, 1e-3);
}

TEST(Math, ScalarHelpers) {
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(60, 40, 0.5f), 50);
  // 3t² - 2t³ at t = 0.25 is 0.1875 - 0.03125 = 0.15625; at t = 2 the next check expects clamping
  // to the end value.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 2.0f), 1);
  EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4);
  // Goes through the wrap at 360: 20 degrees forward, not 340 back.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
}

TEST(Math, HsvRoundTrip) {
  const Color colours[] = {{1, 0.5f, 0}, {0.2f, 0.4f, 0.9f}, {0.3f, 0.3f, 0.3f}, {0, 1, 0.25f}};
  // The grey entry has no hue of its own, so only the range of h and the colour that comes back
  // are checked.
  for (const Color& c : colours) {
    float h, s, v;
    Color::RGBToHSV(c, h, s, v);
    EXPECT_GE(h, 0);
    EXPECT_LE(h, 1);
    Color back = Color::HSVToRGB(h, s, v);
    EXPECT_NEAR(back.r, c.r, 1e-5);
    EXPECT_NEAR(back.g, c.g, 1e-5);
    EXPECT_NEAR(back.b, c.b, 1e-5);
  }
  float h, s, v;
  Color::RGBToHSV({0, 0, 1}, h, s, v);
  // Hue is a fraction of the full circle: blue at 240 of 360 degrees gives 2/3.
  EXPECT_NEAR(h, 2.0f / 3.0f, 1e-6);
}

TEST(Math, BoundsTransformed) {
  Bounds b({0, 0, 0}, {2, 2, 2});
  Bounds t = b.Transformed(Vec::TRS({1, 0, 0}, Rotation::Euler(0, 45, 0), {1, 1, 1}));
  // Size 2 means extents of 1; turned 45 degrees, the enclosing box reaches cos 45 + sin 45 = √2
  // along x.
  EXPECT_NEAR(t.extents.x, std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(t.center.x, 1, 1e-6);
}
