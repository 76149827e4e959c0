#pragma once
// TweenCore: the engine-internal record of one live tween, sequence or
// delayed call. Game code never sees it; it uses the Tween handle (Tween.h)
// and the Tweens facade (Tweens.h), where the semantics are written down.
//
// Time model: `position` is the time since the tween was made to play, its
// delay included, over all loops: [0, delay + duration * loops]. Seeking to a
// later position runs what lies between (start-value capture, OnStart, loop
// changes, sequence callbacks, OnComplete); seeking back only re-renders.
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>

#include "engine/core/Ease.h"
#include "engine/core/Handle.h"
#include "engine/core/LoopType.h"

namespace engine {

class TweenService;
class SequenceCore;

class TweenCore {
 public:
  enum class Kind { Tweener, Sequence, Call };
  explicit TweenCore(Kind kind) : kind(kind) {}
  virtual ~TweenCore() = default;
  TweenCore(const TweenCore&) = delete;
  TweenCore& operator=(const TweenCore&) = delete;

  const Kind kind;

  // ---- options -------------------------------------------------------------
  float delay = 0;     // seconds before the first loop (not repeated per loop)
  float duration = 0;  // seconds of one loop
  int loops = 1;       // -1: endless
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  int flashCount = kDefaultFlashCount;
  bool unscaled = false;
  bool autoKill = true;
  const void* target = nullptr;
  std::shared_ptr<ObjectLife> link;  // when set and dead: killed, never rendered again
  std::function<void()> onStart, onComplete, onKill, onUpdate;

  // ---- state ---------------------------------------------------------------
  bool started = false;  // start values captured and OnStart run
  bool paused = false;
  // The frame it was made in: the frame's time step passed before it existed,
  // so it starts advancing with the next frame.
  int bornFrame = -1;
  bool completed = false;
  bool killed = false;
  bool completing = false;  // inside Complete(): guards against re-entry
  double position = 0;
  int completedLoops = 0;
  SequenceCore* parent = nullptr;  // set while nested in a sequence
  TweenService* service = nullptr;
  uint32_t index = 0;
  uint32_t generation = 0;

  bool Endless() const { return loops < 0; }
  // Seconds of all loops, delay excluded; infinity when endless.
  double LoopsSpan() const;
  // Seconds from the start of the delay to the end; infinity when endless.
  double FullSpan() const { return delay + LoopsSpan(); }
  bool LinkDead() const { return link && !link->alive; }

  // Moves to `t` seconds (delay included). `callbacks` false silences every
  // callback (OnStart, OnComplete, sequence callbacks, nested ones).
  void Seek(double t, bool callbacks);
  // Back to position 0: re-renders the start state when the tween had
  // started, clears the loop count and the complete flag.
  void Rewind();
  // Runs to the end as Complete() does: an endless tween ends after its
  // current loop.
  void Complete(bool callbacks);

  // From(value): only value tweens of the same type accept it.
  virtual bool SetFrom(const void*, std::type_index, bool) { return false; }
  // SetRelative after creation; value tweens only.
  virtual void SetRelative(bool) {}

 protected:
  // Start values are read here, once, when the delay is over.
  virtual void Capture() {}
  // Shows the state at `local` seconds into loop `loop` (0-based).
  virtual void Render(int, double) {}
  // A new loop `loop` begins (not called for the first one).
  virtual void BeginLoop(int) {}
  // Called by a backward seek before rendering; sequences reset their passes.
  virtual void Rewound() {}

  // The callbacks flag of the seek in progress, for the derived renders.
  bool callbacksOn_ = true;
  // Runs a callback on a copy, so the callback may replace or clear it.
  void Fire(const std::function<void()>& fn);

 private:
  void SeekBackward(double t);
  void Finish();
};

}  // namespace engine
