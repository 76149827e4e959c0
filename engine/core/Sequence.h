#pragma once
// Sequence: a Tween handle to a timeline of tweens and callbacks.
//
// Build it right after Tweens::Sequence(), in the same frame, before it
// starts: Append places a tween (its delay and all its loops) at the end of
// the timeline; Join places it at the start of the last appended one;
// Insert places it at a time position (seconds from the timeline start).
// Intervals add empty time; callbacks run once per pass when the timeline
// reaches their position, in timeline order (insertion order among equal
// positions). A tween added to a sequence is owned by it from then on: it is
// killed with it and cannot be controlled on its own; its own options (ease,
// loops, relative, From, callbacks) keep working, and its start value is
// captured when the timeline reaches it. Endless loops of a nested tween
// count as one loop. The sequence itself has the Tween options and controls:
// delay, loops (Restart rewinds every nested tween to its start before the
// next pass; Yoyo plays the timeline backwards, callbacks included), target,
// link, kill, complete, pause, restart. Adding to a sequence that has
// started, or adding a tween that has started or is nested elsewhere, is
// refused with a log line.
#include <functional>

#include "engine/core/Tween.h"

namespace engine {

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(const Tween& t) : Tween(t) {}

  Sequence& Append(const Tween& tween);
  Sequence& Join(const Tween& tween);
  Sequence& Insert(float atSeconds, const Tween& tween);
  Sequence& AppendInterval(float seconds);
  // Adds `seconds` of empty time at the start, moving everything later.
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

  // The Tween options, returning the sequence for chaining.
  Sequence& SetDelay(float s) { return Self(Tween::SetDelay(s)); }
  Sequence& SetLoops(int count, LoopType type = LoopType::Restart) { return Self(Tween::SetLoops(count, type)); }
  Sequence& SetTarget(const void* target) { return Self(Tween::SetTarget(target)); }
  template <class T>
  Sequence& SetLink(const Handle<T>& object) {
    return Self(Tween::SetLink(object));
  }
  Sequence& SetLink(const Object* object) { return Self(Tween::SetLink(object)); }
  Sequence& SetUpdate(bool unscaled) { return Self(Tween::SetUpdate(unscaled)); }
  Sequence& SetAutoKill(bool autoKill) { return Self(Tween::SetAutoKill(autoKill)); }
  Sequence& OnStart(std::function<void()> fn) { return Self(Tween::OnStart(std::move(fn))); }
  Sequence& OnComplete(std::function<void()> fn) { return Self(Tween::OnComplete(std::move(fn))); }
  Sequence& OnKill(std::function<void()> fn) { return Self(Tween::OnKill(std::move(fn))); }
  Sequence& OnUpdate(std::function<void()> fn) { return Self(Tween::OnUpdate(std::move(fn))); }

 private:
  Sequence& Self(Tween&) { return *this; }
  // The sequence core when it can still be built; logs `what` otherwise.
  class SequenceCore* Building(const char* what) const;
  bool Add(double at, const Tween& tween, const char* what, bool append);
};

}  // namespace engine
