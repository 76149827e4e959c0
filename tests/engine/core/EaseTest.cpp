/*
 * Checks the easing curves through Easing::Evaluate alone, with no runtime or fixture. Smooth
 * curves are compared with values worked out by hand, and the whole list is held to shared rules
 * at and beyond both ends. Elastic and Flash get tests of their own, since one leaves the 0 to 1
 * range and the other jumps between its ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Ease.h"

using namespace engine;

namespace {

// The shared end-point test sees just the curves listed here, so a new one has to be added by
// hand.
constexpr Ease kAll[] = {Ease::Linear,       Ease::InSine,    Ease::OutSine,   Ease::InOutSine, Ease::InQuad,
                         Ease::OutQuad,      Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic,
                         Ease::InExpo,       Ease::OutExpo,   Ease::InOutExpo, Ease::InElastic, Ease::OutElastic,
                         Ease::InOutElastic, Ease::Flash};

struct EasePoint {
  Ease ease;
  float t;
  float want;
};

}  // namespace

TEST(EaseTest, KnownPoints) {
  // The rows follow from one another: InCubic at 0.5 is 0.125, so OutCubic is 1 - 0.125 = 0.875,
  // and InOutCubic, which fits the in curve into the first half at half height, gives 0.0625 at
  // 0.25.
  const EasePoint cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      // 2^-5 * sin(pi/6) away from the end.
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::InOutElastic, 0.5f, 0.5f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.want, 1e-5f) << Easing::Name(c.ease) << " at " << c.t;
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneAndClampsItsInput) {
  for (Ease e : kAll) {
    EXPECT_FLOAT_EQ(Easing::Evaluate(e, 0), 0) << Easing::Name(e);
    EXPECT_FLOAT_EQ(Easing::Evaluate(e, 1), 1) << Easing::Name(e);
    EXPECT_FLOAT_EQ(Easing::Evaluate(e, -0.5f), 0) << Easing::Name(e);
    EXPECT_FLOAT_EQ(Easing::Evaluate(e, 2), 1) << Easing::Name(e);
  }
}

TEST(EaseTest, ElasticOvershootsOnTheWay) {
  float maxOut = 0, minIn = 0;
  for (int i = 1; i < 100; ++i) {
    maxOut = std::max(maxOut, Easing::Evaluate(Ease::OutElastic, i / 100.0f));
    minIn = std::min(minIn, Easing::Evaluate(Ease::InElastic, i / 100.0f));
  }
  EXPECT_GT(maxOut, 1.2f);
  EXPECT_LT(minIn, -0.2f);
}

TEST(EaseTest, FlashAlternatesAndRestsOnTheEnd) {
  // Default count: five slices, end / start / end / start / end.
  const float samples[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.999f};
  // With slices 0.2 wide, 0.3 falls in the second and gives 0, while 0.999 is still in the fifth
  // and gives 1.
  const float want[] = {1, 0, 1, 0, 1, 1};
  for (size_t i = 0; i < std::size(samples); ++i)
    EXPECT_EQ(Easing::Evaluate(Ease::Flash, samples[i]), want[i]) << "t " << samples[i];

  struct Count {
    int flashes;
    int shownTimes;
  };
  // A count of n shows the end n times; a count of 0 still shows it once.
  for (Count c : {Count{1, 1}, Count{2, 2}, Count{kDefaultFlashCount, 3}, Count{5, 5}, Count{0, 1}}) {
    int shown = 0;
    float prev = 0;
    for (int i = 1; i <= 1000; ++i) {
      float v = Easing::Evaluate(Ease::Flash, i / 1000.0f, c.flashes);
      EXPECT_TRUE(v == 0 || v == 1);
      // Counts rises from 0 to 1, not samples at 1. As prev starts at 0, a curve that is at 1 from
      // the first sample counts as one showing.
      if (v == 1 && prev == 0) ++shown;
      prev = v;
    }
    EXPECT_EQ(shown, c.shownTimes) << c.flashes << " flashes";
    EXPECT_EQ(prev, 1);
  }
}
