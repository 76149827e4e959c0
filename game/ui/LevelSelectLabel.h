#pragma once
// LevelSelectLabel: names the level select's focused item in a text label
// ("Level 3", "Level 4 · locked", "Shop"), so the player knows where the row
// stands without counting rooms.
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Text;
}
class LevelSelectController;

class LevelSelectLabel : public engine::Component {
  QUINDLE_COMPONENT(LevelSelectLabel)
 public:
  engine::Handle<LevelSelectController> levelSelect;
  engine::Handle<engine::Text> label;
  std::string levelFormat = "Level {n}";
  std::string lockedFormat = "Level {n} \u00b7 locked";
  std::string merchText = "Shop";

  // The text for the item at `index` (negative: the merch item).
  std::string TextFor(int index, bool locked) const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};
