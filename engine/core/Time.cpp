/*
 * Steps the runtime's clock once per frame and answers the static time queries from whichever
 * runtime is current.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace engine {

void Clock::Advance(float dt, double realDt) {
  unscaledDeltaTime = dt;
  // Uses the scale in force now: dt 0.02 at scale 0.5 adds 0.01 to time, and a later SetTimeScale
  // first shows in the next Advance.
  deltaTime = dt * timeScale;
  unscaledTime += dt;
  time += deltaTime;
  realtime += fixedStep ? dt : realDt;
  ++frameCount;
}

namespace {
const Clock& C() {
  // Without a current runtime, queries read this: zeros and a time scale of 1.
  static const Clock none;
  Runtime* rt = Runtime::Current();
  return rt ? rt->clock() : none;
}
}  // namespace

float Time::deltaTime() { return C().deltaTime; }
float Time::time() { return static_cast<float>(C().time); }
double Time::timeAsDouble() { return C().time; }
float Time::unscaledTime() { return static_cast<float>(C().unscaledTime); }
double Time::unscaledTimeAsDouble() { return C().unscaledTime; }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(C().realtime); }
int Time::frameCount() { return C().frameCount; }
float Time::timeScale() { return C().timeScale; }
void Time::SetTimeScale(float s) {
  if (Runtime* rt = Runtime::Current()) rt->clock().timeScale = s < 0 ? 0 : s;
}

}  // namespace engine
