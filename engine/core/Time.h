#pragma once
// Time: the frame clock. All values are seconds; game time is scaled by the
// time scale, unscaled time is not. Under the fixed-step clock (headless runs
// and tests) real time advances by the fixed step too, so runs repeat exactly.
#include <cstdint>

namespace engine {

struct Clock {
  double time = 0;          // game time, scaled
  double unscaledTime = 0;  // game time, unscaled
  double realtime = 0;      // since start (fixed-step: advanced by the steps)
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  int frameCount = 0;
  bool fixedStep = true;
  // Advances one frame of `dt` unscaled seconds (`realDt` of wall time when
  // running in real time).
  void Advance(float dt, double realDt);
};

class Time {
 public:
  static float deltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static int frameCount();
  static float timeScale();
  static void SetTimeScale(float s);
};

}  // namespace engine
