#pragma once
#include "engine/scene/Component.h"

// Stands in level scenes for the authoring tools; no behaviour in the game.
// Solutions are recorded by build/quindle-solve.
class LevelSolutionRecorder : public engine::Component {
  QUINDLE_COMPONENT(LevelSolutionRecorder)
 public:
  bool autopilot = false;
  void VisitFields(engine::FieldVisitor& v) override { v.Field("autopilot", autopilot); }
};
