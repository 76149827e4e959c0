#pragma once
// SequenceCore: the engine-internal core of a tween sequence, a timeline of
// nested tweens and callbacks at time positions. Game code uses the Sequence
// handle (Sequence.h), where the semantics are written down.
#include <functional>
#include <vector>

#include "engine/core/internal/TweenCore.h"

namespace engine {

class SequenceCore final : public TweenCore {
 public:
  SequenceCore();

  struct Item {
    double start = 0;
    TweenCore* tween = nullptr;  // owned through the service's slots; null for a callback
    std::function<void()> callback;
    bool fired = false;  // callback ran during the current pass
  };

  // Places `t` (its delay and all its loops) at `at` seconds; the timeline
  // grows to cover it. Items stay sorted by start, in insertion order among
  // equal starts.
  void InsertTween(double at, TweenCore* t);
  void InsertCallback(double at, std::function<void()> fn);
  // Shifts every item by `seconds` and lengthens the timeline.
  void Prepend(double seconds);
  // Where the last appended item started (the place Join puts the next one).
  double lastAppendStart = 0;

  const std::vector<Item>& items() const { return items_; }
  // Seconds a nested tween takes in the timeline (endless counts once).
  static double SpanInTimeline(const TweenCore& t);

 protected:
  void Render(int loop, double local) override;
  void BeginLoop(int loop) override;
  void Rewound() override;

 private:
  // Moves the timeline to `pos` in the direction of the current pass.
  void MoveTo(double pos, bool forward);
  void ResetPass();
  std::vector<Item> items_;
  double pos_ = 0;  // current place in the timeline, in [0, duration]
};

}  // namespace engine
