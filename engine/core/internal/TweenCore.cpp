#include "engine/core/internal/TweenCore.h"

#include <cmath>
#include <limits>

#include "engine/core/internal/TweenService.h"

namespace engine {
namespace {
// Frame times are floats summed into doubles; a position this close to a
// boundary counts as on it, so a 1 s tween stepped at 60 Hz ends on frame 60.
constexpr double kEps = 1e-6;
// An endless tween with a very short loop handled by a long frame: at most
// this many loops are played through in one seek.
constexpr int kMaxLoopsPerSeek = 10000;
}  // namespace

double TweenCore::LoopsSpan() const {
  if (Endless()) return std::numeric_limits<double>::infinity();
  return static_cast<double>(duration) * loops;
}

void TweenCore::Fire(const std::function<void()>& fn) {
  if (!fn || !callbacksOn_) return;
  std::function<void()> copy = fn;
  copy();
}

void TweenCore::Seek(double t, bool callbacks) {
  if (killed) return;
  bool saved = callbacksOn_;
  callbacksOn_ = callbacks;
  double full = FullSpan();
  if (t > full) t = full;
  if (t < 0) t = 0;
  if (t + kEps < position) {
    SeekBackward(t);
    callbacksOn_ = saved;
    return;
  }
  if (completed) {
    callbacksOn_ = saved;
    return;
  }
  if (t + kEps < delay) {
    position = t;
    callbacksOn_ = saved;
    return;
  }
  if (!started) {
    started = true;
    Capture();
    Fire(onStart);
    if (killed) return;
  }
  double lt = t - delay;
  double dur = duration;
  if (dur <= 0) {
    // No time to play through: show the final state at once.
    int last = Endless() ? 0 : loops - 1;
    Render(last < 0 ? 0 : last, 0);
    position = t;
    if (killed) return;
    if (!Endless()) {
      completedLoops = loops;
      Finish();
    }
    callbacksOn_ = saved;
    return;
  }
  for (int guard = 0;; ++guard) {
    double loopStart = completedLoops * dur;
    double loopEnd = loopStart + dur;
    if (lt + kEps < loopEnd || guard >= kMaxLoopsPerSeek) {
      double local = lt - loopStart;
      Render(completedLoops, local < 0 ? 0 : (local > dur ? dur : local));
      break;
    }
    Render(completedLoops, dur);
    if (killed) return;
    ++completedLoops;
    if (!Endless() && completedLoops >= loops) {
      position = full;
      Finish();
      callbacksOn_ = saved;
      return;
    }
    BeginLoop(completedLoops);
    if (killed) return;
  }
  position = t;
  if (killed) return;
  Fire(onUpdate);
  callbacksOn_ = saved;
}

void TweenCore::SeekBackward(double t) {
  position = t;
  completed = false;
  if (!started) return;
  Rewound();
  double lt = t - delay;
  double dur = duration;
  if (lt <= 0 || dur <= 0) {
    completedLoops = 0;
    Render(0, 0);
    return;
  }
  int loop = static_cast<int>(std::floor(lt / dur));
  if (!Endless() && loop > loops - 1) loop = loops - 1;
  completedLoops = loop;
  Render(loop, lt - loop * dur);
}

void TweenCore::Rewind() {
  if (killed) return;
  bool saved = callbacksOn_;
  callbacksOn_ = false;
  if (started) {
    // Position 0 lies inside the first loop; render its start.
    completed = false;
    completedLoops = 0;
    Rewound();
    Render(0, 0);
  }
  position = 0;
  completedLoops = 0;
  completed = false;
  callbacksOn_ = saved;
}

void TweenCore::Complete(bool callbacks) {
  if (killed || completing || completed) return;
  if (LinkDead()) {
    // Its object is gone: end it without reading or writing anything.
    if (!parent && service) service->KillCore(this, false, callbacks);
    return;
  }
  completing = true;
  if (Endless()) loops = completedLoops + 1;  // finish the loop under way
  Seek(FullSpan(), callbacks);
  completing = false;
}

void TweenCore::Finish() {
  completed = true;
  Fire(onComplete);
  if (!parent && autoKill && !killed && service) service->KillCore(this, false, callbacksOn_);
}

}  // namespace engine
