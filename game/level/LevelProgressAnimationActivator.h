#pragma once
// LevelProgressAnimationActivator: brings in a scene object (usually an
// animated instruction) after the player's first few removals, and fades it
// out again after some more; both counts are fields.
#include "engine/scene/Component.h"

class LevelProgressAnimationActivator : public engine::Component {
  QUINDLE_COMPONENT(LevelProgressAnimationActivator)
 public:
  // What appears and goes: an object with a timeline player and UI images.
  engine::Handle<engine::GameObject> _Listener;
  // Shown once this many targets are gone; at or below 0, from the first frame.
  int32_t _RemovesToActivate = 0;
  // Removals after which the listener fades away.
  int32_t _RemovesToDeactivate = 1;
  // Removals seen so far.
  int32_t _numRemoves = 0;

  void HandleTargetRemoved();

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void OnDisable() override;

 private:
  void ActivateListener();
  // Pauses the listener's timeline and fades its images out over 0.5 s; the
  // first fade to finish hides the listener.
  void DeactivateListener();
};
