/*
 * Start launches one endless tween from the current field values and keeps no handle to it, so
 * nothing here changes or stops it afterwards.
 */
#include "game/effects/RotationTween.h"

#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(RotationTween)

void RotationTween::VisitFields(FieldVisitor& v) {
  v.Field("duration_", duration_);
  v.Field("delay_", delay_);
  v.Field("start_rotation_", start_rotation_);
}

void RotationTween::Start() {
  Tweens::Rotate(transform(), start_rotation_, duration_)
      .SetDelay(delay_)
      .SetEase(Ease::InSine)
      .SetLoops(-1, LoopType::Yoyo);
}
