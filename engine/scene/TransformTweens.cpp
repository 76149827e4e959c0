// The Transform shortcuts of Tweens (engine/core/Tweens.h), defined here with
// the Transform they move, so that the core's tween service needs nothing of
// the scene module.
#include "engine/core/Log.h"
#include "engine/core/Tweens.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

// A tween of one transform property: setter guarded by the handle, linked,
// targeted at the transform.
template <class T, class Get, class Set>
Tween TransformTween(const char* what, Transform* t, const T& endValue, float duration, Get get, Set set) {
  // Checked before the handle is made: a null transform costs one warning naming the shortcut, and
  // the caller gets a default-constructed Tween.
  if (!t) {
    Log::Warning(std::string("tweens: ") + what + " with no transform; nothing is tweened");
    return {};
  }
  // Both callbacks capture this handle, not the raw pointer, because the tween can outlive the
  // transform.
  Handle<Transform> h(t);
  // With the transform gone, the getter yields a value-initialized T instead of reading through a
  // dead pointer.
  Tween tw = Tweens::To([h, get]() -> T { return h ? get(*h.Get()) : T{}; },
                        [h, set](const T& v) {
                          // Looked up again on each write, so a write after the transform is gone
                          // does nothing.
                          if (Transform* x = h.Get()) set(*x, v);
                        },
                        endValue, duration);
  return tw.SetLink(h).SetTarget(t);
}

}  // namespace

// Works on the local scale, so the scales of parents still multiply on top of endValue.
Tween Tweens::Scale(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>(
      "Scale", t, endValue, duration, [](Transform& x) { return x.localScale(); },
      [](Transform& x, const Vector3& v) { x.SetLocalScale(v); });
}

// Uniform form: 2 becomes (2, 2, 2), replacing any uneven scale by the end.
Tween Tweens::Scale(Transform* t, float endValue, float duration) { return Scale(t, Vector3(endValue), duration); }

// Reads and writes the world position, so endValue is a world point whatever the parent.
Tween Tweens::Move(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>(
      "Move", t, endValue, duration, [](Transform& x) { return x.position(); },
      [](Transform& x, const Vector3& v) { x.SetPosition(v); });
}

// endValue is relative to the parent: (0, 0, 0) ends at the parent's origin.
Tween Tweens::LocalMove(Transform* t, const Vector3& endValue, float duration) {
  return TransformTween<Vector3>(
      "LocalMove", t, endValue, duration, [](Transform& x) { return x.localPosition(); },
      [](Transform& x, const Vector3& v) { x.SetLocalPosition(v); });
}

Tween Tweens::Rotate(Transform* t, const Quaternion& endValue, float duration) {
  return TransformTween<Quaternion>(
      "Rotate", t, endValue, duration, [](Transform& x) { return x.rotation(); },
      [](Transform& x, const Quaternion& q) { x.SetRotation(q); });
}

// The angles become one quaternion up front, so only the final orientation counts, not the number
// of turns: (0, 360, 0) faces the same way as (0, 0, 0).
Tween Tweens::Rotate(Transform* t, const Vector3& eulerDegrees, float duration) {
  return Rotate(t, Rotation::Euler(eulerDegrees), duration);
}

// Tweens the rotation relative to the parent, so turning the parent meanwhile still turns this
// transform.
Tween Tweens::LocalRotate(Transform* t, const Quaternion& endValue, float duration) {
  return TransformTween<Quaternion>(
      "LocalRotate", t, endValue, duration, [](Transform& x) { return x.localRotation(); },
      [](Transform& x, const Quaternion& q) { x.SetLocalRotation(q); });
}

Tween Tweens::LocalRotate(Transform* t, const Vector3& eulerDegrees, float duration) {
  return LocalRotate(t, Rotation::Euler(eulerDegrees), duration);
}

}  // namespace engine
