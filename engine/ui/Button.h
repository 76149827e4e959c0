#pragma once
// Button: a clickable UI element. Part of the UI module (see UIDrawList.h
// for the overview, PointerEventHandler.h for how events reach it).
//
// A click (pointer down and up over the button without passing the drag
// threshold, EventSystem.h) or Click() from code runs onClick's callbacks in
// order, but only while the button is interactable: its own flag set, the
// component enabled on an active object, and no CanvasGroup above it
// refusing interaction (CanvasGroup.h). With tintOnPress set the target
// graphic's tint (Graphic::tint) shows pressedColor while held,
// disabledColor while not interactable and normalColor otherwise; its
// color() is never touched, so fades of it keep working.
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEventHandler.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;

class Button final : public Component, public PointerEventHandler {
  QUINDLE_COMPONENT(Button)
 public:
  bool interactable = true;
  // The graphic that shows the button; the Graphic on the same object when
  // left unset.
  Handle<Graphic> targetGraphic;
  bool tintOnPress = true;
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  UIEvent<> onClick;

  void VisitFields(FieldVisitor& v) override;

  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  // Sends a click from code: runs onClick when interactable. Returns whether it ran.
  bool Click();

  bool HandlesPointerEvent(PointerEventType type) const override;
  void OnPointerEvent(PointerEventType type, PointerEventData& data) override;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void ApplyTint();
  bool pressed_ = false;
};

}  // namespace engine
