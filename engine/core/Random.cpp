#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// One fixed stream; the seed only chooses the starting point within it.
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr float kTwoPi = 6.28318530717958647692f;

struct Shared {
  std::mutex mutex;
  Random generator{std::random_device{}()};
};

Shared& SharedState() {
  static Shared shared;
  return shared;
}

template <typename F>
auto WithShared(F&& draw) {
  Shared& s = SharedState();
  std::lock_guard lock(s.mutex);
  return draw(s.generator);
}

}  // namespace

Random::Random() : Random(SharedNextUInt()) {}

Random::Random(std::uint32_t seed) { Seed(seed); }

void Random::Seed(std::uint32_t seed) {
  state_ = 0;
  NextUInt();
  state_ += seed;
  NextUInt();
}

std::uint32_t Random::NextUInt() {
  std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::UnitFromBits(std::uint32_t bits) {
  // 24 bits fill a float's mantissa; dividing by 2^24 - 1 (not 2^24) makes
  // the top value land on 1 exactly, so the range is closed at both ends.
  // Both operands are exact floats and the division rounds correctly, so
  // the result never leaves [0, 1].
  return static_cast<float>(bits >> 8) / 16777215.0f;
}

float Random::Value() { return UnitFromBits(NextUInt()); }

float Random::Range(float min, float max) {
  float t = Value();
  float v = min + (max - min) * t;
  // Rounding in the line above may step just past an end.
  return std::clamp(v, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Reject the few low values that would make some results more likely.
  std::uint32_t threshold = (0u - span) % span;
  std::uint32_t bits;
  do bits = NextUInt();
  while (bits < threshold);
  return static_cast<int>(static_cast<std::int64_t>(min) + bits % span);
}

glm::quat Random::Rotation() {
  // Shoemake: three uniform numbers give a point uniform on the unit
  // 3-sphere, which is a rotation uniform over SO(3).
  float u1 = Value();
  float a = kTwoPi * Value();
  float b = kTwoPi * Value();
  float r1 = std::sqrt(1.0f - u1);
  float r2 = std::sqrt(u1);
  glm::quat q(r2 * std::cos(b), r1 * std::sin(a), r1 * std::cos(a), r2 * std::sin(b));  // (w, x, y, z)
  return glm::normalize(q);
}

glm::vec3 Random::InsideUnitSphere() {
  // Rejection from the cube keeps the density uniform over the volume; on
  // average fewer than two tries.
  for (;;) {
    glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec3 Random::OnUnitSphere() {
  // Archimedes: z uniform in [-1, 1] and a uniform angle give a uniform
  // point on the sphere.
  float z = Range(-1.0f, 1.0f);
  float phi = kTwoPi * Value();
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return glm::normalize(glm::vec3(r * std::cos(phi), r * std::sin(phi), z));
}

void Random::InitState(std::uint32_t seed) {
  WithShared([seed](Random& g) {
    g.Seed(seed);
    return 0;
  });
}

std::uint32_t Random::SharedNextUInt() {
  return WithShared([](Random& g) { return g.NextUInt(); });
}
float Random::SharedValue() {
  return WithShared([](Random& g) { return g.Value(); });
}
float Random::SharedRange(float min, float max) {
  return WithShared([=](Random& g) { return g.Range(min, max); });
}
int Random::SharedRange(int min, int maxExclusive) {
  return WithShared([=](Random& g) { return g.Range(min, maxExclusive); });
}
glm::quat Random::SharedRotation() {
  return WithShared([](Random& g) { return g.Rotation(); });
}
glm::vec3 Random::SharedInsideUnitSphere() {
  return WithShared([](Random& g) { return g.InsideUnitSphere(); });
}
glm::vec3 Random::SharedOnUnitSphere() {
  return WithShared([](Random& g) { return g.OnUnitSphere(); });
}

}  // namespace engine
