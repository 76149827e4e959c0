#pragma once
// ValueTweener<T>: the engine-internal core of a tween that drives one value
// through a getter and a setter. Made by Tweens::To; see Tweens.h for the
// semantics. TweenLerp<T> says how a type is blended and added (relative
// tweens); floats, Color, Vector2/3/4 use a + (b - a) * t, quaternions the
// shortest-way spherical blend and composition (start * value).
#include <functional>
#include <typeindex>
#include <utility>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/internal/TweenCore.h"

namespace engine {

template <class T>
struct TweenLerp {
  // `t` may leave [0, 1] (elastic eases overshoot).
  static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
  static T Add(const T& a, const T& b) { return a + b; }
};

template <>
struct TweenLerp<Quaternion> {
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return Rotation::SlerpUnclamped(a, b, t);
  }
  static Quaternion Add(const Quaternion& a, const Quaternion& b) { return Rotation::Normalize(a * b); }
};

template <class T>
class ValueTweener final : public TweenCore {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(const T&)>;

  ValueTweener(Getter getter, Setter setter, const T& endValue, float seconds)
      : TweenCore(Kind::Tweener), getter_(std::move(getter)), setter_(std::move(setter)), endValue_(endValue) {
    duration = seconds;
  }

  const T& startValue() const { return start_; }
  const T& endValue() const { return end_; }

  bool SetFrom(const void* value, std::type_index type, bool relative) override {
    if (type != std::type_index(typeid(T))) return false;
    hasFrom_ = true;
    from_ = *static_cast<const T*>(value);
    fromRelative_ = relative || relative_;
    // The target value is the current one, read now; the from value shows at
    // once, also during a delay.
    end_ = getter_ && !LinkDead() ? getter_() : T{};
    start_ = fromRelative_ ? TweenLerp<T>::Add(end_, from_) : from_;
    if (!LinkDead() && setter_) setter_(start_);
    return true;
  }

  void SetRelative(bool relative) override {
    relative_ = relative;
    if (hasFrom_ && relative != fromRelative_) {
      fromRelative_ = relative;
      start_ = relative ? TweenLerp<T>::Add(end_, from_) : from_;
      if (!LinkDead() && setter_) setter_(start_);
    }
  }

 protected:
  void Capture() override {
    if (hasFrom_ || LinkDead()) return;  // both ends fixed by From(), or nothing to read
    start_ = getter_ ? getter_() : T{};
    end_ = relative_ ? TweenLerp<T>::Add(start_, endValue_) : endValue_;
  }

  void Render(int loop, double local) override {
    if (LinkDead() || !setter_) return;
    float frac = duration > 0 ? static_cast<float>(local / duration) : 1.0f;
    if (loopType == LoopType::Yoyo && loop % 2 == 1) frac = 1 - frac;
    setter_(TweenLerp<T>::Lerp(start_, end_, Easing::Evaluate(ease, frac, flashCount)));
  }

 private:
  Getter getter_;
  Setter setter_;
  T endValue_;  // as given: the end value, or the change when relative
  T start_{}, end_{}, from_{};
  bool relative_ = false;
  bool hasFrom_ = false;
  bool fromRelative_ = false;
};

}  // namespace engine
