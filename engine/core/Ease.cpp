/*
 * Turns the normalised time of a loop into an eased fraction and maps each curve to its printable
 * name. Evaluate clamps the time first, then picks one closed formula. Nothing is kept between
 * calls, so the result depends on the arguments alone. A new curve needs a case in both switches,
 * or it runs as linear and is named "Unknown".
 */
#include "engine/core/Ease.h"

#include <cmath>

#include "engine/core/Math.h"

namespace engine {
namespace {

float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// The elastic curves ring with a period of 0.3 of the loop and a full
// amplitude; the in-out form stretches the period by 1.5 so each half rings
// like the single forms do.
constexpr float kElasticC4 = 2 * kPi / 3;
constexpr float kElasticC5 = 2 * kPi / 4.5f;

}  // namespace

float Easing::Evaluate(Ease ease, float t, int flashCount) {
  // The exact comparisons with 0 and 1 below rely on this clamp.
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    // The power alone would start at 2^-10, about 0.001, so t = 0 is answered apart.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InElastic:
      if (t == 0 || t == 1) return t;
      // The offset 10.75 puts the sine at -1 for t = 1: (10 - 10.75) * 2pi/3 = -pi/2, which makes
      // the result 1.
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * kElasticC4);
    case Ease::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * kElasticC4) + 1;
    case Ease::InOutElastic:
      if (t == 0 || t == 1) return t;
      // The halves meet at 0.5: for t = 0.5 the angle is -1.125 * 2pi/4.5 = -pi/2 and the power is
      // 1, giving 1/2 and -1/2 + 1.
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticC5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticC5)) / 2 + 1;
    case Ease::Flash: {
      if (t == 0) return 0;
      if (t == 1) return 1;
      int n = flashCount < 1 ? 1 : flashCount;
      int slices = 2 * n - 1;
      // With n = 3 there are 5 slices: t = 0.3 falls in slice 1 (start value), t = 0.5 in slice 2
      // (end value).
      int slice = static_cast<int>(t * static_cast<float>(slices));
      // The slice count is odd, so an index that reached it would show the start value at the very
      // end.
      if (slice >= slices) slice = slices - 1;
      return slice % 2 == 0 ? 1.0f : 0.0f;
    }
  }
  return t;
}

// Returns string literals, which live as long as the program and must not be freed.
const char* Easing::Name(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InExpo: return "InExpo";
    case Ease::OutExpo: return "OutExpo";
    case Ease::InOutExpo: return "InOutExpo";
    case Ease::InElastic: return "InElastic";
    case Ease::OutElastic: return "OutElastic";
    case Ease::InOutElastic: return "InOutElastic";
    case Ease::Flash: return "Flash";
  }
  return "Unknown";
}

}  // namespace engine
