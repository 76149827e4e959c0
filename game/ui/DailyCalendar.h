#pragma once
// DailyCalendar: the level select's calendar of daily rooms, shown while the
// "Daily room" item at the end of the row has the focus: one button for each
// of the last seven days (today last), marked when that day's room was
// completed, a tap opening that day's room (made first if this device has
// not made it), and a line with the streak of days played.
//
// The buttons are made at Start from `dayButton` (a UI button template)
// under this object's RectTransform, in a row `spacing` canvas units apart.
// The object's CanvasGroup hides the calendar (and keeps taps off it) while
// another item has the focus.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "game/level/DailyDate.h"

namespace engine {
class Button;
class CanvasGroup;
class Template;
class Text;
}  // namespace engine
class LevelSelectController;

class DailyCalendar : public engine::Component {
  QUINDLE_COMPONENT(DailyCalendar)
 public:
  engine::Handle<LevelSelectController> levelSelect;
  std::shared_ptr<engine::Template> dayButton;
  engine::Handle<engine::Text> streakLabel;
  float spacing = 128;                       // canvas units between button centres
  float buttonSize = 112;                    // canvas units, square
  int32_t fontSize = 30;
  engine::Color playedColor{0.36f, 0.62f, 0.56f, 1};  // a completed day's button
  engine::Color openColor{0.23f, 0.27f, 0.38f, 1};    // a day still to play
  std::string streakFormat = "{n}-day streak";
  std::string noStreakText = "Play today's room to start a streak";

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // The day the calendar counts back from (the device's local date unless a
  // test sets it before Start).
  DailyDate today = DailyDate::Today();
  // The day buttons, oldest first (after Start).
  const std::vector<engine::Handle<engine::Button>>& buttons() const { return _buttons; }
  bool shown() const { return _shown; }
  // "Tue\n5": the text of a day's button.
  static std::string DayText(const DailyDate& day);
  std::string StreakText() const;

 private:
  void Show(bool shown);
  std::vector<engine::Handle<engine::Button>> _buttons;
  bool _shown = true;
  bool _opening = false;
};
