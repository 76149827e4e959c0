/*
 * Forwards the static calls to the current TweenService; when there is none, they return 0, false
 * or an empty handle, or do nothing. New tweens enter the service through AddCore, which takes
 * ownership of the core and gives back its handle.
 */
#include "engine/core/Tweens.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/internal/SequenceCore.h"

namespace engine {

Tween Tweens::AddCore(std::unique_ptr<TweenCore> core) {
  TweenService* s = TweenService::Current();
  // Stamped before the move below gives the core away. Without a service the core is destroyed on
  // return.
  if (core) core->bornFrame = Time::frameCount();
  return s ? s->Add(std::move(core)) : Tween();
}

engine::Sequence Tweens::Sequence() { return engine::Sequence(AddCore(std::make_unique<SequenceCore>())); }

// The wait is the tween's duration, not a delay, and `fn` is its onComplete: completing early runs
// it, and a later OnComplete on the returned handle replaces it.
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
