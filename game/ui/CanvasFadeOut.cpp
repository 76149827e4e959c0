/*
 * Start notes the time and hides the button's images before fading them in; Update turns a late
 * enough press into a click on that button. The fade-out is exposed as a named operation and isn't
 * called from here, so what the click does depends on the button's own wiring.
 */
#include "game/ui/CanvasFadeOut.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UITweens.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(CanvasFadeOut)

void CanvasFadeOut::VisitFields(FieldVisitor& v) {
  v.Field("duration", duration);
  v.Field("delayBeforeDismissAllowed", delayBeforeDismissAllowed);
  v.Field("delayBeforeButtonFadeIn", delayBeforeButtonFadeIn);
  v.Field("fadeOutOnClick", fadeOutOnClick);
  v.Field("extraTimeUntilFadeOut", extraTimeUntilFadeOut);
  v.Field("dismissButton", dismissButton);
}

void CanvasFadeOut::VisitOperations(OperationVisitor& v) {
  v.Operation("TweenOutCanvasGroup", &CanvasFadeOut::TweenOutCanvasGroup);
}

void CanvasFadeOut::Start() {
  _startTime = Time::time();
  Button* button = dismissButton.Get();
  if (!button) return;
  for (Image* image : button->gameObject()->GetComponentsInChildren<Image>(false)) {
    // The authored colour is kept as the tween's goal, so a half-transparent image returns to its
    // own alpha.
    const Color own = image->color();
    Color clear = own;
    clear.a = 0;
    image->SetColor(clear);
    UITweens::Color(image, own, 1).SetDelay(delayBeforeButtonFadeIn);
  }
}

void CanvasFadeOut::Update() {
  Button* button = dismissButton.Get();
  if (!fadeOutOnClick || !button) return;
  // With the default values presses count after 0 + 2 = 2 s, while the button starts to appear at
  // 6 s.
  if (Time::time() - _startTime > delayBeforeDismissAllowed + extraTimeUntilFadeOut && Input::GetMouseButtonDown(0))
    button->Click();
}

void CanvasFadeOut::TweenOutCanvasGroup() {
  CanvasGroup* group = gameObject()->GetComponent<CanvasGroup>();
  if (!group) return;
  // The object may be destroyed before the fade ends, hence the handle.
  Handle<GameObject> go(gameObject());
  UITweens::Fade(group, 0, duration).OnComplete([go] {
    if (GameObject* g = go.Get()) g->SetActive(false);
  });
}
