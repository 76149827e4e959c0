/*
 * Turns pointer events into a pressed flag, onClick calls and a tint on the target graphic.
 * Pointer clicks and calls from code both go through Click, so one interactable check guards them.
 * The tint is worked out again after each event and in Update, which picks up changes to the
 * fields or to a CanvasGroup that send the button no event.
 */
#include "engine/ui/Button.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(Button)

void Button::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
  v.Field("targetGraphic", targetGraphic);
  v.Field("tintOnPress", tintOnPress);
  v.Field("normalColor", normalColor);
  v.Field("pressedColor", pressedColor);
  v.Field("disabledColor", disabledColor);
  v.Field("onClick", onClick);
}

void Button::Awake() {
  // A graphic that was already assigned is kept.
  if (targetGraphic.IsUnset()) targetGraphic = gameObject()->GetComponent<Graphic>();
}

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

bool Button::HandlesPointerEvent(PointerEventType type) const {
  return type == PointerEventType::PointerDown || type == PointerEventType::PointerUp ||
         type == PointerEventType::PointerClick;
}

void Button::OnPointerEvent(PointerEventType type, PointerEventData&) {
  switch (type) {
    case PointerEventType::PointerDown: pressed_ = IsInteractable(); break;
    case PointerEventType::PointerUp: pressed_ = false; break;
    case PointerEventType::PointerClick: Click(); break;
    default: break;
  }
  // Comes after Click, so a callback that changes interactable shows in the tint at once.
  ApplyTint();
}

void Button::Update() { ApplyTint(); }

void Button::OnDisable() {
  pressed_ = false;
  if (Graphic* g = targetGraphic.Get(); g && tintOnPress) g->SetTint(Color::White());
}

void Button::ApplyTint() {
  Graphic* g = targetGraphic.Get();
  if (!g || !tintOnPress) return;
  // Disabled is tested first, so a button that stops being interactable while held shows
  // disabledColor.
  g->SetTint(!IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

}  // namespace engine
