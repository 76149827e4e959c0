#pragma once
// Tweens: the game's entry to the tween service (values animated over time).
//
//   Tweens::To([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.3f)
//       .SetDelay(0.5f).SetEase(Ease::InCubic).OnComplete([] { ... });
//   Tweens::Scale(transform, Vector3(0), 0.4f).OnComplete(...);
//   auto s = Tweens::Sequence();
//   s.AppendInterval(1.5f).Append(a).Join(b).InsertCallback(0.2f, fn);
//   Tweens::DelayedCall(4, [] { ... });          // real (unscaled) seconds
//   co_await tween.WaitForCompletion();           // inside a frame task
//
// Depends on the current Runtime (Runtime.h): the service is installed in it
// on first use and advances in frame step 6 (Component.h), on scaled game
// time unless SetUpdate(true). Main thread only. Without a runtime every
// call logs and returns an empty handle.
//
// Ownership: every tween belongs to the service and runs to its end after
// whoever made it is gone, unless it is killed. A tween never touches a
// destroyed object when it is linked to it (SetLink); the Transform
// shortcuts link themselves and use the Transform as their target.
// Semantics of the options and controls: Tween.h; of sequences: Sequence.h;
// of the eases: Ease.h. Start values are captured when the tween starts,
// after its delay.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Sequence.h"
#include "engine/core/Tween.h"
#include "engine/core/internal/TweenService.h"
#include "engine/core/internal/ValueTweener.h"

namespace engine {

class Transform;

class Tweens {
 public:
  // Any value reached through a getter and a setter: float, Color,
  // Vector2/3/4, Quaternion, or any type with +, - and * float. The value
  // type is the getter's return type; `endValue` converts to it.
  template <class Getter, class Setter, class V>
  static Tween To(Getter getter, Setter setter, const V& endValue, float duration) {
    using T = std::decay_t<decltype(getter())>;
    return AddCore(std::make_unique<ValueTweener<T>>(typename ValueTweener<T>::Getter(std::move(getter)),
                                                     typename ValueTweener<T>::Setter(std::move(setter)),
                                                     static_cast<T>(endValue), duration));
  }
  // A value owned by nobody, from `from` to `to`, handed to `setter` each
  // update.
  template <class T, class Setter>
  static Tween Virtual(const T& from, const T& to, float duration, Setter setter) {
    auto value = std::make_shared<T>(from);
    return To([value] { return *value; },
              [value, setter = std::move(setter)](const T& v) mutable {
                *value = v;
                setter(v);
              },
              to, duration);
  }

  // Transform shortcuts, linked to the transform, targeted at it (defined
  // with the Transform, in engine/scene/TransformTweens.cpp). A null
  // transform gives an empty handle and a log line.
  static Tween Scale(Transform* t, const Vector3& endValue, float duration);  // local scale
  static Tween Scale(Transform* t, float endValue, float duration);           // uniform local scale
  static Tween Move(Transform* t, const Vector3& endValue, float duration);   // world position
  static Tween LocalMove(Transform* t, const Vector3& endValue, float duration);
  // Shortest way (spherical). The Vector3 forms take Euler degrees.
  static Tween Rotate(Transform* t, const Quaternion& endValue, float duration);  // world rotation
  static Tween Rotate(Transform* t, const Vector3& eulerDegrees, float duration);
  static Tween LocalRotate(Transform* t, const Quaternion& endValue, float duration);
  static Tween LocalRotate(Transform* t, const Vector3& eulerDegrees, float duration);

  // An empty sequence; build it with the Sequence calls in the same frame.
  static engine::Sequence Sequence();
  // Runs `fn` once after `seconds`, on real (unscaled) time unless
  // `ignoreTimeScale` is false. Kill() cancels it; Complete() runs it now.
  static Tween DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale = true);

  // By target (SetTarget); tweens nested in sequences are not matched. Each
  // returns how many tweens it acted on.
  static int Kill(const void* target, bool complete = false);
  static int Complete(const void* target, bool withCallbacks = true);
  static int Pause(const void* target);
  static int Play(const void* target);
  static bool IsTweening(const void* target);
  static int KillAll(bool complete = false);
  // Every tween jumps to its end and completes; endless ones after their
  // current loop. `withCallbacks` false: no callback runs at all.
  static int CompleteAll(bool withCallbacks = true);

  // Pre-allocation hint for busy scenes; more tweens than this still work.
  static void SetCapacity(int tweeners, int sequences);
  // Root tweens, sequences and delayed calls alive.
  static int ActiveCount();

 private:
  static Tween AddCore(std::unique_ptr<TweenCore> core);
};

}  // namespace engine
