/*
 * Checks that the random generator repeats itself for equal seeds, stays within its ranges and
 * spreads its results evenly, for floats, integers, rotations and points in or on the unit sphere.
 * Repeatability is tested by comparing whole runs of mixed draws, and by moving the shared static
 * generator and an instance forward in step. The distribution tests take many draws from a fixed
 * seed and compare counts and averages with the ideal value. Because the seeds are fixed, a change
 * in how many raw values a draw consumes changes the samples behind those checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"

using namespace engine;

namespace {

// A mix of every kind of draw, so that a change in how any of them consumes
// the generator shows up as a different sequence.
std::vector<float> Sequence(Random& r, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(r.Value());
    out.push_back(r.Range(-3.0f, 8.0f));
    out.push_back(static_cast<float>(r.Range(0, 1000)));
    glm::quat q = r.Rotation();
    out.push_back(q.w);
    out.push_back(r.InsideUnitSphere().x);
    out.push_back(r.OnUnitSphere().z);
  }
  return out;
}

}  // namespace

TEST(Random, SameSeedSameSequence) {
  for (std::uint32_t seed : {0u, 1u, 42u, 0xFFFFFFFFu}) {
    Random a(seed), b(seed);
    auto first = Sequence(a, 200);
    EXPECT_EQ(first, Sequence(b, 200)) << seed;
    a.Seed(seed);  // reseeding restarts
    EXPECT_EQ(Sequence(a, 200), first) << seed;
  }
  Random c(1), d(2);
  EXPECT_NE(Sequence(c, 50), Sequence(d, 50));

  // The shared generator follows the same sequence after InitState, and so
  // do generators made from it.
  Random::InitState(99);
  Random own(99);
  for (int i = 0; i < 100; ++i) {
    // Both generators make the same draws in the same order. If one kind of draw consumed a
    // different amount on either side, the comparisons after it would drift apart, so the first
    // mismatch ends the test.
    ASSERT_EQ(Random::SharedValue(), own.Value());
    ASSERT_EQ(Random::SharedRange(-2.0f, 2.0f), own.Range(-2.0f, 2.0f));
    ASSERT_EQ(Random::SharedRange(0, 7), own.Range(0, 7));
    ASSERT_EQ(Random::SharedRotation(), own.Rotation());
    ASSERT_EQ(Random::SharedInsideUnitSphere(), own.InsideUnitSphere());
    ASSERT_EQ(Random::SharedOnUnitSphere(), own.OnUnitSphere());
    ASSERT_EQ(Random::SharedNextUInt(), own.NextUInt());
  }
  // A default-constructed generator depends on the shared state at that moment, so the state is
  // set to 5 again before the second one is made.
  Random::InitState(5);
  Random madeFirst;
  Random::InitState(5);
  Random madeAgain;
  EXPECT_EQ(Sequence(madeFirst, 20), Sequence(madeAgain, 20));
}

TEST(Random, UnitValueCoversTheClosedRangeEvenly) {
  EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
  // The low eight bits do not affect the result: 0xFF still gives 0, while 0x100 is already above
  // it. At the top, 0xFFFFFEFF has upper bits 0xFFFFFE, one step short of 0xFFFFFF, so it must
  // stay below 1.
  EXPECT_EQ(Random::UnitFromBits(0xFFu), 0.0f);
  EXPECT_EQ(Random::UnitFromBits(0xFFFFFFFFu), 1.0f);
  EXPECT_GT(Random::UnitFromBits(0x100u), 0.0f);
  EXPECT_LT(Random::UnitFromBits(0xFFFFFEFFu), 1.0f);

  Random r(7);
  constexpr int kDraws = 200000;
  int bins[10] = {};
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    // Value can return exactly 1, which would index bin 10, one past the end; the min puts it in
    // bin 9.
    ++bins[std::min(9, static_cast<int>(v * 10))];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
  // An even spread puts 20000 of the 200000 draws in each bin, and 2000 either way is accepted.
  for (int b : bins) EXPECT_NEAR(b, kDraws / 10.0, kDraws / 100.0);
}

// Both ends of a float range come up about once in 2^24 draws; go and find
// them, and check that a range draw at that very point gives its end exactly.
TEST(Random, FloatRangeReachesBothEndsExactly) {
  // Ends such as 0.7 and 1.1 have no exact float form, so scaling and adding in float could round
  // to just beside the end or past it.
  const std::vector<std::pair<float, float>> ranges = {{0.0f, 1.0f}, {-0.1f, 0.7f}, {0.9f, 1.1f}, {-1e6f, 3.3f}};
  // With this seed both ends turn up within the first 1.2 million draws; any
  // seed would do, but this keeps the test quick.
  Random scan(270);
  // -1 means not found yet. The scan stops once both ends have turned up, or after 2^28 draws,
  // where each would be expected about 16 times.
  long zeroAt = -1, oneAt = -1;
  for (long i = 0; i < (1L << 28) && (zeroAt < 0 || oneAt < 0); ++i) {
    float v = scan.Value();
    if (v == 0.0f && zeroAt < 0) zeroAt = i;
    if (v == 1.0f && oneAt < 0) oneAt = i;
  }
  ASSERT_GE(zeroAt, 0);
  ASSERT_GE(oneAt, 0);
  for (auto [lo, hi] : ranges) {
    // The same seed makes draw i here use the same raw bits as draw i of the scan. This holds as
    // long as Range and Value consume the generator alike.
    Random r(270);
    for (long i = 0; i <= std::max(zeroAt, oneAt); ++i) {
      float v = r.Range(lo, hi);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      if (i == zeroAt) {
        EXPECT_EQ(v, lo);
      }
      if (i == oneAt) {
        EXPECT_EQ(v, hi);
      }
    }
  }
}

TEST(Random, FloatRangesStayInside) {
  struct Case {
    float min, max;
  };
  const std::vector<Case> cases = {{0.0f, 0.1f},  {0.05f, 0.15f}, {0.9f, 1.1f},
                                   {-5.0f, 5.0f}, {2.5f, 2.5f},   {10.0f, -10.0f}};
  Random r(3);
  for (const Case& c : cases) {
    float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    // These start at the opposite ends so that the first draw replaces both.
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 50000; ++i) {
      float v = r.Range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // The slack scales with the width: 0.01 for -5 to 5, and 0 for the range 2.5 to 2.5, where
    // each draw must be exactly 2.5.
    EXPECT_LE(seenLo - lo, (hi - lo) * 0.001f);
    EXPECT_LE(hi - seenHi, (hi - lo) * 0.001f);
  }
}

TEST(Random, IntegerRangesAreHalfOpenAndEven) {
  struct Case {
    int min, maxExclusive;
  };
  const std::vector<Case> cases = {{0, 2}, {5, 10}, {-3, 4}, {0, 7}, {3, 6}};
  Random r(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.maxExclusive));
    std::map<int, int> counts;
    // The number of draws grows with the range so that each value is expected 20000 times; 5 to 10
    // gets 100000 draws.
    const int n = 20000 * (c.maxExclusive - c.min);
    for (int i = 0; i < n; ++i) ++counts[r.Range(c.min, c.maxExclusive)];
    EXPECT_EQ(counts.size(), static_cast<size_t>(c.maxExclusive - c.min));
    // The map is sorted by key, so its first and last entries are the smallest and largest values
    // drawn. Together with the size check this proves that no value in between is absent.
    EXPECT_EQ(counts.begin()->first, c.min);
    EXPECT_EQ(counts.rbegin()->first, c.maxExclusive - 1);
    for (auto [value, count] : counts) EXPECT_NEAR(count, 20000, 800) << value;
  }
  // Empty or one-value ranges give min.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(r.Range(7, 8), 7);
    EXPECT_EQ(r.Range(3, 3), 3);
    EXPECT_EQ(r.Range(5, 2), 5);
  }
  // The widest range does not overflow.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // The width of this range is 2^32 - 1, which does not fit in an int. Seeing both signs shows
  // that the draw did not collapse to one side.
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 1000; ++i) {
    int v = r.Range(kMin, kMax);
    ASSERT_LT(v, kMax);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, RotationsAreUnitAndPointEverywhereEvenly) {
  Random r(2024);
  constexpr int kDraws = 40000;
  glm::dvec3 mean(0.0);
  glm::dvec3 meanSquares(0.0);
  int nearlyPerpendicular = 0;  // |forward . view| < 0.1, with the view along +z
  int hemisphereUp = 0;
  for (int i = 0; i < kDraws; ++i) {
    glm::quat q = r.Rotation();
    ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
    glm::vec3 forward = q * glm::vec3(0, 0, 1);
    ASSERT_NEAR(glm::length(forward), 1.0f, 1e-4f);
    mean += glm::dvec3(forward);
    // The squared coordinates of a unit vector add up to 1, so an even spread gives each axis a
    // mean of 1/3. Crowding around two opposite poles would cancel out in the plain mean but shows
    // up here.
    meanSquares += glm::dvec3(forward * forward);
    nearlyPerpendicular += std::abs(forward.z) < 0.1f;
    hemisphereUp += forward.y > 0.0f;
  }
  mean /= kDraws;
  meanSquares /= kDraws;
  EXPECT_LT(glm::length(mean), 0.02);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(meanSquares[a], 1.0 / 3.0, 0.01) << a;
  // On a uniform sphere each coordinate is uniform in [-1, 1].
  EXPECT_NEAR(nearlyPerpendicular / double(kDraws), 0.1, 0.01);
  EXPECT_NEAR(hemisphereUp / double(kDraws), 0.5, 0.01);
}

TEST(Random, SpherePointsFillTheBallAndCoverTheSurface) {
  Random r(8);
  constexpr int kDraws = 40000;
  int innerHalf = 0, onTop = 0;
  glm::dvec3 insideMean(0.0), onMean(0.0);
  for (int i = 0; i < kDraws; ++i) {
    glm::vec3 p = r.InsideUnitSphere();
    ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
    // Drawing the radius evenly would put half of the points in this inner ball instead of an
    // eighth, so this count catches crowding at the centre.
    innerHalf += glm::length(p) < 0.5f;
    insideMean += glm::dvec3(p);
    glm::vec3 s = r.OnUnitSphere();
    ASSERT_NEAR(glm::length(s), 1.0f, 1e-5f);
    onTop += s.x > 0.5f;
    onMean += glm::dvec3(s);
  }
  EXPECT_NEAR(innerHalf / double(kDraws), 0.125, 0.01);  // volume ratio (1/2)^3
  EXPECT_NEAR(onTop / double(kDraws), 0.25, 0.01);       // cap area (1 - 0.5) / 2
  EXPECT_LT(glm::length(insideMean / double(kDraws)), 0.02);
  EXPECT_LT(glm::length(onMean / double(kDraws)), 0.02);
}
