#pragma once
// CanvasGroup: alpha, interactivity and hit-test blocking for a UI subtree.
// Part of the UI module (see UIDrawList.h for the overview).
//
// Every group on an object and above it, up to and including the first one
// with ignoreParentGroups set, applies to the graphics and buttons below:
//   - alpha: the groups' alphas multiply (and multiply the graphic's own
//     colour alpha when drawn); an alpha of 0 does not stop hit tests;
//   - interactable: one clear group makes every button below not clickable
//     (it still takes the hit, so nothing behind it is clicked either);
//   - blocksRaycasts: one clear group makes the graphics below invisible to
//     hit tests, so the pointer reaches what lies behind them.
// Groups on inactive objects or disabled group components do not count.
#include "engine/scene/Component.h"

namespace engine {

class CanvasGroup final : public Component {
  QUINDLE_COMPONENT(CanvasGroup)
 public:
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void VisitFields(FieldVisitor& v) override;

  // 0..1; values outside are clamped. The getter/setter pair tweens drive.
  float alpha() const { return alpha_; }
  void SetAlpha(float a);

  // The composed values for `go` from the groups on it and above.
  static float EffectiveAlpha(const GameObject* go);
  static bool AllowsInteraction(const GameObject* go);
  static bool BlocksRaycasts(const GameObject* go);

 private:
  float alpha_ = 1;
};

}  // namespace engine
