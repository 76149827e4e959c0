#pragma once
// LevelSelectLabel: names the level select's focused item in a text label
// ("Level 3 · First light", "Level 4 · locked", "Shop"), so the player knows where the row
// stands without counting rooms; the Play button, when given, stops taking
// clicks and fades while a locked level has the focus, and names what a tap
// does: `playText` for a level, `merchPlayText` for the shop item, the daily
// texts for the daily room's item (whether today's room is done or not).
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class Button;
class Text;
}
class LevelSelectController;

class LevelSelectLabel : public engine::Component {
  QUINDLE_COMPONENT(LevelSelectLabel)
 public:
  engine::Handle<LevelSelectController> levelSelect;
  engine::Handle<engine::Text> label;
  engine::Handle<engine::Button> playButton;
  std::string levelFormat = "Level {n}";
  // A level the list gives a title: its number and its title.
  std::string titledFormat = "Level {n} \u00b7 {title}";
  std::string lockedFormat = "Level {n} \u00b7 locked";
  std::string merchText = "Shop";
  std::string playText = "Play";
  std::string merchPlayText = "Visit the shop";
  std::string dailyText = "Daily room";
  std::string dailyPlayText = "Play today's room";
  std::string dailyReplayText = "Play today's room again";

  // The text for the item at `index` (negative: the merch item); `title`
  // from the level list, shown only for an open level.
  std::string TextFor(int index, bool locked, const std::string& title = {}) const;

  static constexpr float kLockedPlayAlpha = 0.4f;

  void VisitFields(engine::FieldVisitor& v) override;
  void Update() override;
};
