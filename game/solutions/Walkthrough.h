#pragma once
#include <memory>

#include "engine/scene/Component.h"

class LevelSolution;

// Writes a solution's moves to the log on its first frame: for each move the
// target's name, then its hash.
class Walkthrough : public engine::Component {
  QUINDLE_COMPONENT(Walkthrough)
 public:
  std::shared_ptr<LevelSolution> Solution;
  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
};
