#include "engine/core/Tween.h"

#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/TweenService.h"

namespace engine {

TweenCore* Tween::CoreInternal() const {
  if (serial_ == 0) return nullptr;
  Runtime* rt = Runtime::Current();
  TweenService* s = rt ? rt->Service<TweenService>() : nullptr;
  return s ? s->FindInternal(serial_, index_, generation_) : nullptr;
}

TweenCore* Tween::RootCore(const char* what) const {
  TweenCore* c = CoreInternal();
  if (c && c->parent) {
    Log::Warning(std::string("tweens: ") + what + " on a tween inside a sequence is ignored; use the sequence");
    return nullptr;
  }
  return c;
}

namespace {
// Timing options of a nested tween would change a timeline already laid out.
TweenCore* Timing(const Tween& t, const char* what) {
  TweenCore* c = t.CoreInternal();
  if (c && (c->parent || c->started)) {
    Log::Warning(std::string("tweens: ") + what +
                 (c->parent ? " on a tween inside a sequence is ignored; set it before adding the tween"
                            : " on a tween that has started is ignored"));
    return nullptr;
  }
  return c;
}
}  // namespace

Tween& Tween::SetDelay(float seconds) {
  if (TweenCore* c = Timing(*this, "SetDelay")) c->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (TweenCore* c = CoreInternal()) c->ease = ease;
  return *this;
}

Tween& Tween::SetEase(Ease ease, int flashCount) {
  if (TweenCore* c = CoreInternal()) {
    c->ease = ease;
    c->flashCount = flashCount < 1 ? 1 : flashCount;
  }
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  if (TweenCore* c = Timing(*this, "SetLoops")) {
    c->loops = count == -1 ? -1 : (count < 1 ? 1 : count);
    c->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (TweenCore* c = Timing(*this, "SetRelative")) {
    TweenService::Busy busy(*c->service);
    c->SetRelativeInternal(relative);
  }
  return *this;
}

Tween& Tween::FromInternal(const void* value, std::type_index type, bool relative) {
  TweenCore* c = Timing(*this, "From");
  if (!c) return *this;
  TweenService::Busy busy(*c->service);
  if (!c->SetFromInternal(value, type, relative))
    Log::Warning(std::string("tweens: From with a value of type ") + type.name() +
                 " does not match the tween; ignored");
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (TweenCore* c = CoreInternal()) c->onStart = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (TweenCore* c = CoreInternal()) c->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> fn) {
  if (TweenCore* c = CoreInternal()) c->onKill = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (TweenCore* c = CoreInternal()) c->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (TweenCore* c = CoreInternal()) c->target = target;
  return *this;
}

Tween& Tween::SetLink(const Object* object) { return object ? SetLinkInternal(object->lifeInternal()) : *this; }

Tween& Tween::SetLinkInternal(const std::shared_ptr<ObjectLife>& life) {
  if (!life) return *this;
  if (TweenCore* c = CoreInternal()) c->link = life;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
  if (TweenCore* c = CoreInternal()) c->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (TweenCore* c = CoreInternal()) c->autoKill = autoKill;
  return *this;
}

void Tween::Kill(bool complete) {
  if (TweenCore* c = RootCore("Kill")) c->service->KillCoreInternal(c, complete, true);
}

void Tween::Complete(bool withCallbacks) {
  TweenCore* c = RootCore("Complete");
  if (!c || c->LinkDead()) return;
  TweenService::Busy busy(*c->service);
  c->CompleteInternal(withCallbacks);
}

void Tween::Pause() {
  if (TweenCore* c = RootCore("Pause")) c->paused = true;
}

void Tween::Play() {
  if (TweenCore* c = RootCore("Play")) c->paused = false;
}

void Tween::Restart() {
  if (TweenCore* c = RootCore("Restart")) {
    TweenService::Busy busy(*c->service);
    if (!c->LinkDead()) c->RewindInternal();
    c->paused = false;
  }
}

void Tween::Rewind() {
  if (TweenCore* c = RootCore("Rewind")) {
    TweenService::Busy busy(*c->service);
    if (!c->LinkDead()) c->RewindInternal();
    c->paused = true;
  }
}

bool Tween::IsActive() const { return CoreInternal() != nullptr; }

bool Tween::IsPlaying() const {
  TweenCore* c = CoreInternal();
  return c && !c->paused && !c->completed;
}

bool Tween::IsComplete() const {
  TweenCore* c = CoreInternal();
  return c && c->completed;
}

float Tween::Elapsed() const {
  TweenCore* c = CoreInternal();
  if (!c) return 0;
  double e = c->position - c->delay;
  return e > 0 ? static_cast<float>(e) : 0.0f;
}

float Tween::Duration(bool includeLoops) const {
  TweenCore* c = CoreInternal();
  if (!c) return 0;
  if (!includeLoops) return c->duration;
  return c->Endless() ? std::numeric_limits<float>::infinity() : static_cast<float>(c->LoopsSpan());
}

int Tween::CompletedLoops() const {
  TweenCore* c = CoreInternal();
  return c ? c->completedLoops : 0;
}

WaitUntil Tween::WaitForCompletion() const {
  Tween self = *this;
  return WaitUntil([self] {
    TweenCore* c = self.CoreInternal();
    return !c || c->completed;
  });
}

}  // namespace engine
