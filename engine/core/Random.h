#pragma once
// Random: a small seedable pseudo-random generator (PCG32: 64-bit state,
// 32-bit output) with the draws the game needs, plus one process-wide
// generator reached through static functions.
//
// Instances: one per user, used by one thread at a time (like any value).
// The same seed gives the same sequence of draws on every platform: the
// mapping from bits to floats, ranges and rotations is our own code, not the
// standard library's distributions, whose output differs between libraries.
//
// The shared generator: the Shared* functions lock it, so any thread may use
// them, but for a repeatable sequence after InitState only one thread (the
// main thread) should draw from it. Until InitState is called it is seeded
// from std::random_device when first used.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Random {
 public:
  // Seeded with a value drawn from the shared generator, so that a sequence
  // of new generators is repeatable after Random::InitState.
  Random();
  explicit Random(std::uint32_t seed);

  // Restarts the sequence as a new Random(seed) would.
  void Seed(std::uint32_t seed);

  // 32 uniformly distributed bits.
  std::uint32_t NextUInt();

  // Uniform float in [0, 1], both ends included.
  float Value();
  // Uniform float between min and max, both included. min > max is
  // accepted: the result lies between the two all the same.
  float Range(float min, float max);
  // Uniform integer in [min, maxExclusive). When maxExclusive <= min the
  // range is empty and min is returned.
  int Range(int min, int maxExclusive);

  // Uniformly distributed rotation (unit quaternion, Shoemake's method).
  glm::quat Rotation();
  // Uniform point inside the ball of radius 1 (|p| <= 1).
  glm::vec3 InsideUnitSphere();
  // Uniform point on the sphere of radius 1 (|p| == 1 up to rounding).
  glm::vec3 OnUnitSphere();

  // ---- the shared generator -------------------------------------------
  static void InitState(std::uint32_t seed);
  static std::uint32_t SharedNextUInt();
  static float SharedValue();
  static float SharedRange(float min, float max);
  static int SharedRange(int min, int maxExclusive);
  static glm::quat SharedRotation();
  static glm::vec3 SharedInsideUnitSphere();
  static glm::vec3 SharedOnUnitSphere();

  // The mapping behind Value(): 0 gives 0, 0xFFFFFFFF gives exactly 1.
  // Public so that tests can check the ends, which random draws reach only
  // about once in 2^24.
  static float UnitFromBits(std::uint32_t bits);

 private:
  std::uint64_t state_ = 0;
};

}  // namespace engine
