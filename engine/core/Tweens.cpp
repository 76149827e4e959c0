#include "engine/core/Tweens.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/SequenceCore.h"
#include "engine/scene/Transform.h"

namespace engine {

Tween Tweens::AddCore(std::unique_ptr<TweenCore> core) {
  TweenService* s = TweenService::Current();
  if (core) core->bornFrame = Time::frameCount();
  return s ? s->AddInternal(std::move(core)) : Tween();
}

namespace {

// A tween of one transform property: setter guarded by the handle, linked,
// targeted at the transform.
template <class T, class Get, class Set>
Tween TransformTween(const char* what, Transform* t, const T& endValue, float duration, Get get, Set set) {
  if (!t) {
    Log::Warning(std::string("tweens: ") + what + " with no transform; nothing is tweened");
    return {};
  }
  Handle<Transform> h(t);
  Tween tw = Tweens::To([h, get]() -> T { return h ? get(*h.Get()) : T{}; },
                        [h, set](const T& v) {
                          if (Transform* x = h.Get()) set(*x, v);
                        },
                        endValue, duration);
  return tw.SetLink(h).SetTarget(t);
}

}  // namespace

Tween Tweens::Scale(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>("Scale", t, endValue, duration, [](Transform& x) { return x.localScale(); },
                                 [](Transform& x, const Vector3& v) { x.SetLocalScale(v); });
}

Tween Tweens::Scale(Transform* t, float endValue, float duration) { return Scale(t, Vector3(endValue), duration); }

Tween Tweens::Move(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>("Move", t, endValue, duration, [](Transform& x) { return x.position(); },
                                 [](Transform& x, const Vector3& v) { x.SetPosition(v); });
}

Tween Tweens::LocalMove(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>("LocalMove", t, endValue, duration, [](Transform& x) { return x.localPosition(); },
                                 [](Transform& x, const Vector3& v) { x.SetLocalPosition(v); });
}

Tween Tweens::Rotate(Transform* t, const Quaternion& endValue, float duration) {
  return TransformTween<Quaternion>("Rotate", t, endValue, duration, [](Transform& x) { return x.rotation(); },
                                    [](Transform& x, const Quaternion& q) { x.SetRotation(q); });
}

Tween Tweens::Rotate(Transform* t, const Vector3& eulerDegrees, float duration) {
  return Rotate(t, Rotation::Euler(eulerDegrees), duration);
}

Tween Tweens::LocalRotate(Transform* t, const Quaternion& endValue, float duration) {
  return TransformTween<Quaternion>("LocalRotate", t, endValue, duration,
                                    [](Transform& x) { return x.localRotation(); },
                                    [](Transform& x, const Quaternion& q) { x.SetLocalRotation(q); });
}

Tween Tweens::LocalRotate(Transform* t, const Vector3& eulerDegrees, float duration) {
  return LocalRotate(t, Rotation::Euler(eulerDegrees), duration);
}

engine::Sequence Tweens::Sequence() { return engine::Sequence(AddCore(std::make_unique<SequenceCore>())); }

Tween Tweens::DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale) {
  auto core = std::make_unique<TweenCore>(TweenCore::Kind::Call);
  core->duration = seconds > 0 ? seconds : 0;
  core->ease = Ease::Linear;
  core->unscaled = ignoreTimeScale;
  core->onComplete = std::move(fn);
  return AddCore(std::move(core));
}

int Tweens::Kill(const void* target, bool complete) {
  TweenService* s = TweenService::Current();
  return s ? s->Kill(target, complete) : 0;
}

int Tweens::Complete(const void* target, bool withCallbacks) {
  TweenService* s = TweenService::Current();
  return s ? s->Complete(target, withCallbacks) : 0;
}

int Tweens::Pause(const void* target) {
  TweenService* s = TweenService::Current();
  return s ? s->Pause(target) : 0;
}

int Tweens::Play(const void* target) {
  TweenService* s = TweenService::Current();
  return s ? s->Play(target) : 0;
}

bool Tweens::IsTweening(const void* target) {
  TweenService* s = TweenService::Current();
  return s && s->IsTweening(target);
}

int Tweens::KillAll(bool complete) {
  TweenService* s = TweenService::Current();
  return s ? s->KillAll(complete) : 0;
}

int Tweens::CompleteAll(bool withCallbacks) {
  TweenService* s = TweenService::Current();
  return s ? s->CompleteAll(withCallbacks) : 0;
}

void Tweens::SetCapacity(int tweeners, int sequences) {
  if (TweenService* s = TweenService::Current()) s->SetCapacity(tweeners, sequences);
}

int Tweens::ActiveCount() {
  TweenService* s = TweenService::Current();
  return s ? s->ActiveCount() : 0;
}

}  // namespace engine
