#pragma once
// CreditsTweener: the credits, one screen after another on a timer: each
// fades in, holds for durationPerItem seconds and fades out, then leaves for the
// menu through the scene's InGameMenuController.
#include <vector>

#include "engine/scene/Component.h"

class CreditsTweener : public engine::Component {
  QUINDLE_COMPONENT(CreditsTweener)
 public:
  std::vector<engine::Handle<engine::Transform>> screens;
  float delay = 0;
  float tweenDuration = 1;
  float durationPerItem = 5;

  // Seconds from the first frame to the exit: 2 x delay + one slot per screen.
  float TotalSeconds() const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
};
