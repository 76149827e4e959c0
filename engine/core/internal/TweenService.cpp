#include "engine/core/internal/TweenService.h"

#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/internal/SequenceCore.h"
#include "engine/core/Tween.h"

namespace engine {
namespace {
// Each service gets its own serial so a handle from an earlier runtime never
// names a tween of a later one.
uint32_t g_nextSerial = 1;
}  // namespace

TweenService::Busy::~Busy() {
  if (--s.busy_ == 0 && s.dirty_) s.Reap();
}

TweenService::TweenService(Runtime& runtime) : runtime_(runtime), serial_(g_nextSerial++) {
  hook_ = runtime_.AddFrameHook(FramePhase::Tweens, [this] {
    const Clock& c = runtime_.clock();
    Update(c.deltaTime, c.unscaledDeltaTime);
  });
}

TweenService::~TweenService() {
  runtime_.RemoveFrameHook(hook_);
  // Callbacks die with their tweens without running; a destructor of
  // something a callback captured may still call in, so stay consistent.
  ++busy_;
  std::vector<Slot> slots = std::move(slots_);
  slots_.clear();
  roots_.clear();
  free_.clear();
  slots.clear();
  --busy_;
}

TweenService* TweenService::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    Log::Warning("tweens: no runtime; the tween is not made");
    return nullptr;
  }
  if (auto* s = rt->Service<TweenService>()) return s;
  return rt->SetService(std::make_unique<TweenService>(*rt));
}

void TweenService::SetCapacity(int tweeners, int sequences) {
  size_t n = static_cast<size_t>(std::max(0, tweeners) + std::max(0, sequences));
  slots_.reserve(n);
  roots_.reserve(n);
  free_.reserve(n);
}

Tween TweenService::Add(std::unique_ptr<TweenCore> core) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  core->service = this;
  core->index = index;
  core->generation = slot.generation;
  slot.core = std::move(core);
  roots_.push_back(index);
  return Tween(serial_, index, slot.generation);
}

TweenCore* TweenService::Find(uint32_t serial, uint32_t index, uint32_t generation) const {
  if (serial != serial_ || index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[index];
  if (slot.generation != generation || !slot.core || slot.core->killed) return nullptr;
  return slot.core.get();
}

Tween TweenService::HandleOf(const TweenCore* core) const {
  return core ? Tween(serial_, core->index, core->generation) : Tween();
}

void TweenService::Update(float dt, float unscaledDt) {
  Busy busy(*this);
  // Only the tweens that exist now; those made by callbacks wait a frame.
  size_t n = roots_.size();
  const int frame = Time::frameCount();
  for (size_t i = 0; i < n; ++i) {
    TweenCore* c = slots_[roots_[i]].core.get();
    if (!c || c->killed || c->parent) continue;
    if (c->bornFrame == frame) continue;
    if (c->LinkDead()) {
      KillCore(c, false, true);
      continue;
    }
    if (c->paused || c->completed) continue;
    double step = c->unscaled ? unscaledDt : dt;
    if (step < 0) step = 0;
    c->Seek(c->position + step, true);
  }
}

void TweenService::KillCore(TweenCore* core, bool complete, bool callbacks) {
  if (!core || core->killed) return;
  Busy busy(*this);
  if (complete && !core->LinkDead()) {
    core->Complete(callbacks);
    if (core->killed) return;  // completion killed it (auto-kill), OnKill included
  }
  core->killed = true;
  dirty_ = true;
  // Nested tweens go silently with their sequence.
  std::vector<TweenCore*> stack{core};
  while (!stack.empty()) {
    TweenCore* c = stack.back();
    stack.pop_back();
    c->killed = true;
    if (c->kind == TweenCore::Kind::Sequence)
      for (auto& item : static_cast<SequenceCore*>(c)->items())
        if (item.tween) stack.push_back(item.tween);
  }
  if (callbacks && core->onKill) {
    std::function<void()> fn = core->onKill;
    fn();
  }
}

void TweenService::Nest(TweenCore* child, SequenceCore* parent) {
  child->parent = parent;
  dirty_ = true;  // drop it from the roots at the next reap
}

template <class Fn>
int TweenService::ForRoots(const void* target, bool anyTarget, Fn fn) {
  if (!anyTarget && !target) return 0;
  Busy busy(*this);
  // Collect first: acting on one may start or kill others.
  std::vector<std::pair<uint32_t, uint32_t>> hits;
  for (uint32_t idx : roots_) {
    TweenCore* c = slots_[idx].core.get();
    if (c && !c->killed && !c->parent && (anyTarget || c->target == target)) hits.emplace_back(idx, c->generation);
  }
  int count = 0;
  for (auto [idx, gen] : hits)
    if (TweenCore* c = Find(serial_, idx, gen)) {
      fn(c);
      ++count;
    }
  return count;
}

int TweenService::Kill(const void* target, bool complete) {
  return ForRoots(target, false, [&](TweenCore* c) { KillCore(c, complete, true); });
}

int TweenService::Complete(const void* target, bool withCallbacks) {
  return ForRoots(target, false, [&](TweenCore* c) { c->Complete(withCallbacks); });
}

int TweenService::Pause(const void* target) {
  return ForRoots(target, false, [](TweenCore* c) { c->paused = true; });
}

int TweenService::Play(const void* target) {
  return ForRoots(target, false, [](TweenCore* c) { c->paused = false; });
}

bool TweenService::IsTweening(const void* target) const {
  if (!target) return false;
  for (uint32_t idx : roots_) {
    const TweenCore* c = slots_[idx].core.get();
    if (c && !c->killed && !c->parent && c->target == target && !c->paused && !c->completed) return true;
  }
  return false;
}

int TweenService::KillAll(bool complete) {
  return ForRoots(nullptr, true, [&](TweenCore* c) { KillCore(c, complete, true); });
}

int TweenService::CompleteAll(bool withCallbacks) {
  // A tween completing right now (CompleteAll called from its OnComplete) is skipped.
  return ForRoots(nullptr, true, [&](TweenCore* c) { c->Complete(withCallbacks); });
}

int TweenService::ActiveCount() const {
  int n = 0;
  for (uint32_t idx : roots_) {
    const TweenCore* c = slots_[idx].core.get();
    if (c && !c->killed && !c->parent) ++n;
  }
  return n;
}

void TweenService::CollectDead(TweenCore* core, std::vector<std::unique_ptr<TweenCore>>& out) {
  if (core->kind == TweenCore::Kind::Sequence)
    for (auto& item : static_cast<SequenceCore*>(core)->items())
      if (item.tween) CollectDead(item.tween, out);
  Slot& slot = slots_[core->index];
  out.push_back(std::move(slot.core));
  ++slot.generation;
  free_.push_back(core->index);
}

void TweenService::Reap() {
  // Destroying a tween destroys its callbacks and whatever they captured;
  // those destructors may call back in, so take the dead out first and let
  // them go inside a busy section.
  while (dirty_) {
    dirty_ = false;
    std::vector<std::unique_ptr<TweenCore>> dead;
    size_t keep = 0;
    for (size_t i = 0; i < roots_.size(); ++i) {
      uint32_t idx = roots_[i];
      TweenCore* c = slots_[idx].core.get();
      if (!c) continue;
      if (c->killed && !c->parent) {
        CollectDead(c, dead);
        continue;
      }
      if (c->parent) continue;  // nested: owned by its sequence from now on
      roots_[keep++] = idx;
    }
    roots_.resize(keep);
    ++busy_;
    dead.clear();
    --busy_;
  }
}

}  // namespace engine
