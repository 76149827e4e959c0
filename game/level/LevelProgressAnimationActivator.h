#pragma once
// LevelProgressAnimationActivator: shows a scene object (typically an
// instruction animation) once a number of removals has happened and fades it
// away after another number. Activates/deactivates animations based on the
// number of level objects removed.
#include "engine/scene/Component.h"

class LevelProgressAnimationActivator : public engine::Component {
  QUINDLE_COMPONENT(LevelProgressAnimationActivator)
 public:
  // The object to show and hide; it carries a timeline player and UI images.
  engine::Handle<engine::GameObject> _Listener;
  // Removals after which the listener is shown; 0 or less: on the first frame.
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
