/*
 * Turns each handle call into work on the live core, which is looked up afresh every time through
 * the current runtime's service, so a handle holds no pointer. A failed lookup gives null, and the
 * call then does nothing or answers as for an ended tween. Options write into the core, those that
 * shape the timeline first passing Timing; controls pass RootCore, which refuses nested tweens.
 * Options return the handle even when refused, so a chain carries on.
 */
#include "engine/core/Tween.h"

#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/internal/TweenService.h"

namespace engine {

TweenCore* Tween::Core() const {
  // A default-made handle has serial 0 and is answered here, without asking for a runtime.
  if (serial_ == 0) return nullptr;
  Runtime* rt = Runtime::Current();
  TweenService* s = rt ? rt->Service<TweenService>() : nullptr;
  return s ? s->Find(serial_, index_, generation_) : nullptr;
}

TweenCore* Tween::RootCore(const char* what) const {
  TweenCore* c = Core();
  if (c && c->parent) {
    Log::Warning(std::string("tweens: ") + what + " on a tween inside a sequence is ignored; use the sequence");
    return nullptr;
  }
  return c;
}

namespace {
// Timing options of a nested tween would change a timeline already laid out.
TweenCore* Timing(TweenCore* c, const char* what) {
  // A null core passes through without a log line; only a live tween that is nested or started is
  // refused with one.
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
  // A NaN fails the comparison and becomes 0, as a negative delay does.
  if (TweenCore* c = Timing(Core(), "SetDelay")) c->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (TweenCore* c = Core()) c->ease = ease;
  return *this;
}

Tween& Tween::SetEase(Ease ease, int flashCount) {
  if (TweenCore* c = Core()) {
    c->ease = ease;
    c->flashCount = flashCount < 1 ? 1 : flashCount;
  }
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  if (TweenCore* c = Timing(Core(), "SetLoops")) {
    // -1 stays endless; 0 and -5 become 1; 3 stays 3.
    c->loops = count == -1 ? -1 : (count < 1 ? 1 : count);
    c->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (TweenCore* c = Timing(Core(), "SetRelative")) {
    TweenService::Busy busy(*c->service);
    c->SetRelative(relative);
  }
  return *this;
}

Tween& Tween::FromValue(const void* value, std::type_index type, bool relative) {
  TweenCore* c = Timing(Core(), "From");
  if (!c) return *this;
  TweenService::Busy busy(*c->service);
  if (!c->SetFrom(value, type, relative))
    Log::Warning(std::string("tweens: From with a value of type ") + type.name() +
                 " does not match the tween; ignored");
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (TweenCore* c = Core()) c->onStart = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (TweenCore* c = Core()) c->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> fn) {
  if (TweenCore* c = Core()) c->onKill = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (TweenCore* c = Core()) c->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (TweenCore* c = Core()) c->target = target;
  return *this;
}

Tween& Tween::SetLink(const Object* object) { return object ? SetLinkLife(object->life()) : *this; }

Tween& Tween::SetLinkLife(const std::shared_ptr<ObjectLife>& life) {
  // An empty life leaves an earlier link in place rather than clearing it.
  if (!life) return *this;
  if (TweenCore* c = Core()) c->link = life;
  return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
  if (TweenCore* c = Core()) c->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (TweenCore* c = Core()) c->autoKill = autoKill;
  return *this;
}

void Tween::Kill(bool complete) {
  if (TweenCore* c = RootCore("Kill")) c->service->KillCore(c, complete, true);
}

void Tween::Complete(bool withCallbacks) {
  TweenCore* c = RootCore("Complete");
  // The core can outlive its linked object until an update kills it; jumping to the end then could
  // touch the destroyed object.
  if (!c || c->LinkDead()) return;
  TweenService::Busy busy(*c->service);
  c->Complete(withCallbacks);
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
    // With a dead link only the pause flag changes.
    if (!c->LinkDead()) c->Rewind();
    c->paused = false;
  }
}

void Tween::Rewind() {
  if (TweenCore* c = RootCore("Rewind")) {
    TweenService::Busy busy(*c->service);
    if (!c->LinkDead()) c->Rewind();
    c->paused = true;
  }
}

bool Tween::IsActive() const { return Core() != nullptr; }

bool Tween::IsPlaying() const {
  TweenCore* c = Core();
  // A finished tween kept by SetAutoKill(false) is still active but not playing.
  return c && !c->paused && !c->completed;
}

bool Tween::IsComplete() const {
  TweenCore* c = Core();
  return c && c->completed;
}

float Tween::Elapsed() const {
  TweenCore* c = Core();
  if (!c) return 0;
  // position includes the delay: with a delay of 0.5, position 0.3 gives 0 and position 2 gives
  // 1.5.
  double e = c->position - c->delay;
  return e > 0 ? static_cast<float>(e) : 0.0f;
}

float Tween::Duration(bool includeLoops) const {
  TweenCore* c = Core();
  if (!c) return 0;
  if (!includeLoops) return c->duration;
  return c->Endless() ? std::numeric_limits<float>::infinity() : static_cast<float>(c->LoopsSpan());
}

int Tween::CompletedLoops() const {
  TweenCore* c = Core();
  return c ? c->completedLoops : 0;
}

WaitUntil Tween::WaitForCompletion() const {
  Tween self = *this;
  // Captures a copy, so the wait does not depend on the handle it was called on. The core is
  // looked up at each check, and a null one ends the wait, so killing the tween also releases the
  // waiting task.
  return WaitUntil([self] {
    TweenCore* c = self.Core();
    return !c || c->completed;
  });
}

}  // namespace engine
