#include "engine/core/internal/SequenceCore.h"

#include <algorithm>

namespace engine {
namespace {
constexpr double kEps = 1e-6;
}

SequenceCore::SequenceCore() : TweenCore(Kind::Sequence) {
  // A sequence plays its timeline linearly; the eases belong to its tweens.
  ease = Ease::Linear;
}

double SequenceCore::SpanInTimeline(const TweenCore& t) {
  int loops = t.loops < 0 ? 1 : t.loops;
  return t.delay + static_cast<double>(t.duration) * loops;
}

void SequenceCore::InsertTween(double at, TweenCore* t) {
  if (at < 0) at = 0;
  Item item;
  item.start = at;
  item.tween = t;
  auto it = std::upper_bound(items_.begin(), items_.end(), at, [](double v, const Item& i) { return v < i.start; });
  items_.insert(it, std::move(item));
  duration = static_cast<float>(std::max<double>(duration, at + SpanInTimeline(*t)));
}

void SequenceCore::InsertCallback(double at, std::function<void()> fn) {
  if (at < 0) at = 0;
  Item item;
  item.start = at;
  item.callback = std::move(fn);
  auto it = std::upper_bound(items_.begin(), items_.end(), at, [](double v, const Item& i) { return v < i.start; });
  items_.insert(it, std::move(item));
  duration = static_cast<float>(std::max<double>(duration, at));
}

void SequenceCore::Prepend(double seconds) {
  if (seconds <= 0) return;
  for (auto& i : items_) i.start += seconds;
  lastAppendStart += seconds;
  duration += static_cast<float>(seconds);
}

void SequenceCore::Render(int loop, double local) {
  bool forward = loopType == LoopType::Restart || loop % 2 == 0;
  MoveTo(forward ? local : duration - local, forward);
}

void SequenceCore::MoveTo(double target, bool forward) {
  if (forward) {
    // Forward: every item reached, in timeline order.
    for (size_t i = 0; i < items_.size(); ++i) {
      if (killed) return;
      Item& it = items_[i];
      if (target + kEps < it.start) break;  // sorted: nothing later is reached
      if (!it.tween) {
        if (it.fired) continue;
        it.fired = true;
        Fire(it.callback);
        continue;
      }
      TweenCore* t = it.tween;
      if (t->killed || t->LinkDead()) continue;
      double span = SpanInTimeline(*t);
      double childT = std::min(target - it.start, span);
      t->Seek(childT < 0 ? 0 : childT, callbacksOn_);
    }
  } else {
    // Backward (a yoyo pass): the reverse order, callbacks crossed fire too.
    for (size_t n = items_.size(); n-- > 0;) {
      if (killed) return;
      Item& it = items_[n];
      if (it.start > pos_ + kEps) continue;  // never reached in this pass
      if (!it.tween) {
        if (it.fired || target > it.start + kEps) continue;
        it.fired = true;
        Fire(it.callback);
        continue;
      }
      TweenCore* t = it.tween;
      if (t->killed || t->LinkDead()) continue;
      double childT = target - it.start;
      t->Seek(childT < 0 ? 0 : childT, callbacksOn_);
    }
  }
  pos_ = target;
}

void SequenceCore::ResetPass() {
  for (auto& i : items_) i.fired = false;
}

void SequenceCore::BeginLoop(int loop) {
  ResetPass();
  if (loopType == LoopType::Restart) {
    // Put every nested tween back to its start, latest first, so that the
    // earliest tween of a property leaves its start value showing.
    for (size_t n = items_.size(); n-- > 0;) {
      TweenCore* t = items_[n].tween;
      if (t && !t->killed && !t->LinkDead()) t->Rewind();
    }
    pos_ = 0;
  } else {
    pos_ = loop % 2 == 1 ? duration : 0;
  }
}

void SequenceCore::Rewound() { ResetPass(); }

}  // namespace engine
