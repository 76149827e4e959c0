#pragma once
// Tween: a small value handle to a live tween, sequence or delayed call.
//
// It names the tween by slot and generation, so it stays safe to keep and
// use after the tween has ended: every call on an ended (or empty) handle
// does nothing and every query answers as for a dead tween (IsActive false,
// Elapsed 0, ...). Copying a handle copies the name, not the tween.
//
// Timing: after the delay (seconds, once, not per loop) the tween captures
// its start value, runs OnStart, and plays `duration` seconds per loop.
// OnComplete runs once, after the last loop; then the tween is killed
// (unless SetAutoKill(false)). Options are meant to be set right after
// creation, in the same frame; timing options of a tween already placed in a
// sequence are refused (the sequence has laid out its timeline). Tweens made
// inside a nested sequence obey that sequence: Kill, Complete, Pause, Play,
// Restart and Rewind on them are refused with a log line.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "engine/core/Ease.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/core/LoopType.h"

namespace engine {

class TweenCore;

class Tween {
 public:
  Tween() = default;

  // ---- options (fluent) ----------------------------------------------------
  // Seconds before the tween starts; the start value is read when it ends.
  Tween& SetDelay(float seconds);
  // The ease of every loop (default Ease::OutQuad; sequences play linearly
  // and ignore it). `flashCount`: see Ease::Flash.
  Tween& SetEase(Ease ease);
  Tween& SetEase(Ease ease, int flashCount);
  // `count` loops in all (1 = play once); -1 loops endlessly. Yoyo plays
  // every second loop backwards; Restart plays each from the start value.
  // A count of 0 or below -1 counts as 1.
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
  // The end value is read as a change: end = start + value (quaternions:
  // start * value), taken when the start value is captured.
  Tween& SetRelative(bool relative = true);
  // Plays from `value` to the value current now, which becomes the end
  // value (the end value given at creation is dropped). The from value is
  // set at once (also during a delay). With
  // `relative` the from value is current + value. Numbers are taken as
  // float; the type must match the tween's, else a log line and no change.
  template <class V>
  Tween& From(const V& value, bool relative = false) {
    using T = std::conditional_t<std::is_arithmetic_v<V>, float, V>;
    T v = static_cast<T>(value);
    return FromValue(&v, typeid(T), relative);
  }
  // Callbacks (main thread, inside the tween update or inside the call that
  // completes the tween). They may kill or start tweens, this one included.
  Tween& OnStart(std::function<void()> fn);     // once, when the delay is over
  Tween& OnComplete(std::function<void()> fn);  // once, after the last loop
  Tween& OnKill(std::function<void()> fn);      // when killed, also by completion or a dead link
  Tween& OnUpdate(std::function<void()> fn);    // after each advance that rendered
  // An opaque key (for example a pointer) for Tweens::Kill/Complete(target).
  Tween& SetTarget(const void* target);
  // Ties the tween to an object: once the object is destroyed, the tween is
  // killed at the next update without rendering (OnComplete does not run,
  // OnKill does). An empty handle is ignored.
  template <class T>
  Tween& SetLink(const Handle<T>& object) {
    return SetLinkLife(object.life());
  }
  Tween& SetLink(const Object* object);
  // true: advance on unscaled time (time scale ignored).
  Tween& SetUpdate(bool unscaled);
  // false: keep the tween after completion (for Restart/Rewind) until killed.
  Tween& SetAutoKill(bool autoKill);

  // ---- control ---------------------------------------------------------------
  // Ends the tween. With `complete` it first jumps to its end, running
  // OnComplete. OnKill runs in both cases.
  void Kill(bool complete = false);
  // Jumps to the end value and completes (an endless tween ends after its
  // current loop). `withCallbacks` false silences every callback, OnComplete
  // and the sequence callbacks included.
  void Complete(bool withCallbacks = true);
  void Pause();
  void Play();
  // Back to the start (delay included) and playing. The start values
  // captured first stay.
  void Restart();
  // Back to the start, showing the start value, and paused.
  void Rewind();

  // ---- queries ---------------------------------------------------------------
  // Alive: not killed, not ended.
  bool IsActive() const;
  // Alive, not paused and not complete (true during the delay).
  bool IsPlaying() const;
  bool IsComplete() const;
  // Seconds played, delay excluded, all loops included.
  float Elapsed() const;
  // Seconds of one loop, or of all loops (infinity when endless); delay
  // excluded.
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;

  // For co_await inside a frame task: resumes once the tween has completed
  // or been killed (at once for an ended handle).
  WaitUntil WaitForCompletion() const;

  bool operator==(const Tween& o) const = default;

 protected:
  Tween& FromValue(const void* value, std::type_index type, bool relative);
  Tween& SetLinkLife(const std::shared_ptr<ObjectLife>& life);
  // The core, or nullptr once the tween has ended.
  TweenCore* Core() const;
  // The core, or nullptr; logs `what` as refused when the tween is nested.
  TweenCore* RootCore(const char* what) const;

 private:
  // The tween service hands out handles; a sequence reads the cores of the
  // tweens it is given.
  friend class TweenService;
  friend class Sequence;
  Tween(uint32_t serial, uint32_t index, uint32_t generation)
      : serial_(serial), index_(index), generation_(generation) {}
  uint32_t serial_ = 0;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace engine
