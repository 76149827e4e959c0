#pragma once
// TweenService: the Runtime service that owns and advances every tween,
// sequence and delayed call. Game code goes through the Tweens facade
// (Tweens.h) and Tween handles (Tween.h); this class is the engine side.
//
// Installed on first use in the current Runtime; it registers a
// FramePhase::Tweens hook that advances the tweens with the frame's
// scaled delta (or the unscaled one for SetUpdate(true) tweens). Main thread
// only. Tweens made during the update (in callbacks) first advance in the
// next frame. Kills during the update only mark the tween; the memory is
// reclaimed once no tween code is running, so handles, callbacks and
// iteration stay safe whatever a callback kills or starts.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/internal/TweenCore.h"

namespace engine {

class Tween;

class TweenService {
 public:
  explicit TweenService(Runtime& runtime);
  ~TweenService();
  TweenService(const TweenService&) = delete;
  TweenService& operator=(const TweenService&) = delete;

  // The current runtime's service, installed on first call; nullptr (and a
  // log line) when there is no runtime.
  static TweenService* Current();

  // Advances the playing root tweens: scaled ones by `dt`, unscaled ones by
  // `unscaledDt` (seconds).
  void Update(float dt, float unscaledDt);

  // Pre-allocation hint; more tweens than this still work.
  void SetCapacity(int tweeners, int sequences);
  // Root tweens, sequences and delayed calls alive (nested ones not counted).
  int ActiveCount() const;

  // By target (SetTarget); nested tweens are not matched. Each returns how
  // many tweens it acted on.
  int Kill(const void* target, bool complete);
  int Complete(const void* target, bool withCallbacks);
  int Pause(const void* target);
  int Play(const void* target);
  bool IsTweening(const void* target) const;
  int KillAll(bool complete);
  int CompleteAll(bool withCallbacks);

  // ---- engine-internal -------------------------------------------------
  // Takes a new core as a root tween; it first advances in the next update.
  Tween Add(std::unique_ptr<TweenCore> core);
  // The live core named by a handle; nullptr when it ended or never existed.
  TweenCore* Find(uint32_t serial, uint32_t index, uint32_t generation) const;
  Tween HandleOf(const TweenCore* core) const;
  // Kills `core` (and everything nested in it). With `complete` it first
  // runs to its end. OnKill runs when `callbacks`.
  void KillCore(TweenCore* core, bool complete, bool callbacks);
  // Moves a fresh root tween into a sequence.
  void Nest(TweenCore* child, SequenceCore* parent);
  uint32_t serial() const { return serial_; }
  // Held around every entry into tween code (which may run user callbacks
  // and setters); dead tweens are freed only when the last one ends.
  struct Busy {
    explicit Busy(TweenService& s) : s(s) { ++s.busy_; }
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    TweenService& s;
  };

 private:
  // Runs `fn` on each live root tween with `target` (or on all).
  template <class Fn>
  int ForRoots(const void* target, bool anyTarget, Fn fn);
  void Reap();
  void CollectDead(TweenCore* core, std::vector<std::unique_ptr<TweenCore>>& out);

  struct Slot {
    std::unique_ptr<TweenCore> core;
    uint32_t generation = 1;
  };
  Runtime& runtime_;
  Runtime::HookId hook_ = 0;
  uint32_t serial_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> roots_;  // root tweens in creation order
  int busy_ = 0;
  bool dirty_ = false;  // something was killed or nested since the last reap
};

}  // namespace engine
