/*
 * Builds tweens that read and write one property of a UI component. The public functions differ in
 * the getter and setter they pass to Drive, which adds the null check, the weak handle, the link
 * and the target.
 */
#include "engine/ui/UITweens.h"

#include "engine/core/Tweens.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
template <class C, class Get, class Set, class V>
Tween Drive(C* c, Get get, Set set, const V& to, float duration) {
  // A null component gives an empty Tween and schedules nothing.
  if (!c) return Tween();
  Handle<C> h(c);
  // Tested on each call, because the component may go while its object, and so the link, lives on.
  return Tweens::To([h, get] { return h ? get(*h.Get()) : V{}; },
                    [h, set](const V& v) {
                      if (h) set(*h.Get(), v);
                    },
                    to, duration)
      .SetLink(c->gameObject())
      .SetTarget(c);
}
}  // namespace

Tween UITweens::Fade(Graphic* g, float alpha, float duration) {
  return Drive(
      g, [](const Graphic& x) { return x.alpha(); }, [](Graphic& x, float a) { x.SetAlpha(a); }, alpha, duration);
}

Tween UITweens::Color(Graphic* g, const engine::Color& to, float duration) {
  return Drive(
      g, [](const Graphic& x) { return x.color(); }, [](Graphic& x, const engine::Color& c) { x.SetColor(c); }, to,
      duration);
}

Tween UITweens::Fade(CanvasGroup* group, float alpha, float duration) {
  return Drive(
      group, [](const CanvasGroup& x) { return x.alpha(); }, [](CanvasGroup& x, float a) { x.SetAlpha(a); }, alpha,
      duration);
}

}  // namespace engine
