#pragma once
// UITweens: tweens of UI graphics and groups through the tween service. Each
// is linked to the component's object (it stops when the object is
// destroyed) and targets the component, so Tweens::Kill(graphic) reaches it.
#include "engine/core/Color.h"
#include "engine/core/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;

class UITweens {
 public:
  static Tween Fade(Graphic* g, float alpha, float duration);
  static Tween Color(Graphic* g, const engine::Color& to, float duration);
  static Tween Fade(CanvasGroup* group, float alpha, float duration);
};

}  // namespace engine
