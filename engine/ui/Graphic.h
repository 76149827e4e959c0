#pragma once
// Graphic: the base of UI elements that draw (Image, Text) and that hit tests
// find. Part of the UI module (see UIDrawList.h for the overview).
//
// A graphic needs a RectTransform on its object (one is added at Awake when
// missing) and a Canvas on it or above; without a canvas it neither draws nor
// takes hits. Colour is straight RGBA in 0..1; the drawn alpha is the
// colour's alpha times the CanvasGroup alpha (CanvasGroup.h).
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  // Whether hit tests (EventSystem::RaycastAll) may report this graphic.
  bool raycastTarget = true;

  // Getter/setter pairs for tweens. SetAlpha keeps red, green and blue.
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }

  // A second colour multiplied in when drawing, kept apart from color() so
  // that a button's press tint and a fade of the colour do not overwrite each
  // other. Buttons set it; white means none.
  const Color& tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }
  // color() * tint() with `groupAlpha` multiplied into alpha: what is drawn.
  Color DrawColor(float groupAlpha) const;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // This graphic's rect in screen pixels (empty without a RectTransform).
  Rect screenRect() const;

  // Whether a hit test at `screenPoint` (pixels) lands on this graphic: its
  // rect contains the point and the subclass agrees (Image's pointer filter).
  // Does not look at raycastTarget, activity or CanvasGroups; RaycastAll does.
  virtual bool HitTest(const Vector2& screenPoint) const;
  // Appends this graphic's quads; `alpha` is the composed group alpha.
  virtual void AppendDrawItems(UIDrawList& out, float alpha) const = 0;
  // Called for every graphic before any AppendDrawItems of a frame, so that
  // shared resources (the glyph atlas) reach their final size first.
  virtual void PrepareDraw() const {}

  void Awake() override;
  void VisitFields(FieldVisitor& v) override;

 protected:
  Color color_ = Color::White();
  Color tint_ = Color::White();
};

}  // namespace engine
