#pragma once
// LevelTitle: the name a level shows the player when it has one of its own,
// not made from its scene's name: a generated room ("Five in the Coral Hall")
// carries it on its Level object. The HUD's SceneNameLabel shows it.
#include <string>

#include "engine/scene/Component.h"

class LevelTitle : public engine::Component {
  QUINDLE_COMPONENT(LevelTitle)
 public:
  std::string title;

  void VisitFields(engine::FieldVisitor& v) override;
  // The title of the active scene's LevelTitle; empty when it has none.
  static std::string OfActiveScene();
};
