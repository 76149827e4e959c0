/*
 * Sways an object around an anchor point. Awake stamps the clock, Start schedules Initialize after
 * startDelay, and Initialize captures the anchor and random phases before setting isMoving, which
 * Update waits for.
 */
#include "game/ui/FloatingMotion.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(FloatingMotion)

void FloatingMotion::VisitFields(FieldVisitor& v) {
  v.Field("verticalAmplitude", verticalAmplitude);
  v.Field("horizontalAmplitude", horizontalAmplitude);
  v.Field("speed", speed);
  v.Field("startDelay", startDelay);
  v.Field("worldSpace", worldSpace);
}

void FloatingMotion::Awake() { _loadTime = Time::time(); }

void FloatingMotion::Start() {
  Handle<FloatingMotion> self(this);
  Tweens::DelayedCall(startDelay, [self] {
    if (FloatingMotion* m = self.Get()) m->Initialize();
  }).SetLink(self);
}

void FloatingMotion::Initialize() {
  // The anchor is read in the same space that Update writes, so worldSpace must not change once
  // the motion has begun.
  initialPosition = worldSpace ? transform()->position() : transform()->localPosition();
  offsetH = Random::SharedValue() * 1000;
  offsetV = Random::SharedValue() * 1000;
  isMoving = true;
}

// Sideways motion takes its phase from offsetV and vertical motion from offsetH. With offsetH 0,
// speed 1 and verticalAmplitude 2, y peaks at 2 when t is about 1.57.
Vector3 FloatingMotion::Offset(float t) const {
  const float a = offsetV + speed * t, b = offsetV + 0.5f * speed * t, h = offsetH + speed * t;
  const Vector3 horizontal = horizontalAmplitude * std::sin(a) * Vector3(std::sin(b + 100), 0, std::cos(a + 100));
  const Vector3 vertical = verticalAmplitude * std::sin(h) * Vector3(0, 1, 0);
  return horizontal + vertical;
}

void FloatingMotion::Update() {
  if (!isMoving) return;
  const float t = Time::time() - _loadTime;
  const Vector3 p = initialPosition + Offset(t) * Time::timeScale();
  if (worldSpace) transform()->SetPosition(p);
  else transform()->SetLocalPosition(p);
}
