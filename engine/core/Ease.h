#pragma once
// Ease: the easing curves of the tween service.
//
// An ease maps the normalised time t of one loop (0 at its start, 1 at its
// end) to the fraction of the way from the start value to the end value.
// Every curve gives 0 at t = 0 and 1 at t = 1; the elastic curves overshoot
// in between (values outside [0, 1]). Input outside [0, 1] is clamped.
namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,  // the tween service's default
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InExpo,
  OutExpo,
  InOutExpo,
  InElastic,
  OutElastic,
  InOutElastic,
  // The value jumps between the start and the end value and rests on the end
  // value. The loop is cut into 2n - 1 equal slices for n flashes; the even
  // slices (the first and the last among them) show the end value, the odd
  // ones the start value. Only t = 0 itself gives the start value.
  Flash,
};

// How many times a Flash ease shows the end value when no count is given.
constexpr int kDefaultFlashCount = 3;

struct Easing {
  // The eased fraction for `t` in [0, 1]. `flashCount` is read by Ease::Flash
  // only (values below 1 count as 1).
  static float Evaluate(Ease ease, float t, int flashCount = kDefaultFlashCount);
  // "OutQuad", "InOutElastic", ...; "Unknown" for a value out of range.
  static const char* Name(Ease ease);
};

}  // namespace engine
