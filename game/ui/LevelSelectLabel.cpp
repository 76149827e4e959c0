/*
 * Polls the level select every frame and rewrites the label and the play button from the focused
 * index, so no change event or call order is needed. The level select supplies the index and the
 * lock state, the game controller's list the title, and the daily rooms whether today's is done.
 */
#include "game/ui/LevelSelectLabel.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/level/DailyRooms.h"
#include "game/level/GameController.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(LevelSelectLabel)

void LevelSelectLabel::VisitFields(FieldVisitor& v) {
  v.Field("levelSelect", levelSelect);
  v.Field("label", label);
  v.Field("playButton", playButton);
  v.Field("levelFormat", levelFormat);
  v.Field("titledFormat", titledFormat);
  v.Field("lockedFormat", lockedFormat);
  v.Field("merchText", merchText);
  v.Field("playText", playText);
  v.Field("merchPlayText", merchPlayText);
  v.Field("dailyText", dailyText);
  v.Field("dailyPlayText", dailyPlayText);
  v.Field("dailyReplayText", dailyReplayText);
}

std::string LevelSelectLabel::TextFor(int index, bool locked, const std::string& title) const {
  if (index < 0) return merchText;
  // A lock outranks a title. Index 2 with a title gives "Level 3 · " and the title. The number
  // goes in before the title, so a "{n}" inside a title stays as written; only the first of each
  // placeholder is replaced.
  std::string s = locked ? lockedFormat : title.empty() ? levelFormat : titledFormat;
  if (size_t at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, std::to_string(index + 1));
  if (size_t at = s.find("{title}"); at != std::string::npos) s.replace(at, 7, title);
  return s;
}

void LevelSelectLabel::Update() {
  LevelSelectController* select = levelSelect.Get();
  if (!select) return;
  const int i = select->currentItemIndex();
  const MenuLevelItem* item = select->ItemAt(i);
  const bool locked = item && item->IsLocked();
  const bool daily = select->dailyItem && i == select->levelCount();
  const bool doneToday = daily && DailyRooms::Completed(DailyDate::Today());
  const std::vector<LevelIcon>* levels = GameController::_levels;
  const std::string title = levels && i >= 0 && i < static_cast<int>(levels->size()) ? (*levels)[i].title : "";
  // The daily item bypasses TextFor, which would number it as one more level: "Level 9" after
  // eight.
  if (Text* text = label.Get()) text->text = daily ? dailyText : TextFor(i, locked, title);
  if (Button* play = playButton.Get()) {
    play->interactable = !locked;
    if (Text* words = play->gameObject()->GetComponent<Text>())
      words->text = daily ? (doneToday ? dailyReplayText : dailyPlayText) : i < 0 ? merchPlayText : playText;
    // Written in both cases, so the alpha returns to full once an open item has the focus.
    if (Graphic* g = play->targetGraphic.Get()) g->SetAlpha(locked ? kLockedPlayAlpha : 1.0f);
  }
}
