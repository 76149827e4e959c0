#pragma once
// CanvasFadeOut: a self-dismissing overlay (a tutorial's instructions). Its
// dismiss button fades in after delayBeforeButtonFadeIn seconds; once the
// wait (delayBeforeDismissAllowed + extraTimeUntilFadeOut) is over, any
// press of the primary pointer button clicks the dismiss button, even before
// it shows. TweenOutCanvasGroup fades the overlay's group out and hides it.
#include "engine/scene/Component.h"

namespace engine {
class Button;
}

class CanvasFadeOut : public engine::Component {
  QUINDLE_COMPONENT(CanvasFadeOut)
 public:
  float duration = 1;
  float delayBeforeDismissAllowed = 0;
  float delayBeforeButtonFadeIn = 6;
  bool fadeOutOnClick = true;
  float extraTimeUntilFadeOut = 2;
  engine::Handle<engine::Button> dismissButton;

  virtual void TweenOutCanvasGroup();

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  float _startTime = 0;
};
