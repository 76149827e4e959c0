/*
 * Builds a row of day buttons ending at today and shows it according to the level select's focus.
 * Start clones the template for each day, colours it by whether that room was completed and hooks
 * its click to DailyRooms::Open. Update works out the visibility every frame and passes it to
 * Show, which acts only on a change. The first accepted click sets _opening, which refuses further
 * clicks and makes Update hide the calendar.
 */
#include "game/ui/DailyCalendar.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level/DailyRooms.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(DailyCalendar)

void DailyCalendar::VisitFields(FieldVisitor& v) {
  v.Field("levelSelect", levelSelect);
  v.Field("dayButton", dayButton);
  v.Field("streakLabel", streakLabel);
  v.Field("spacing", spacing);
  v.Field("buttonSize", buttonSize);
  v.Field("fontSize", fontSize);
  v.Field("playedColor", playedColor);
  v.Field("openColor", openColor);
  v.Field("streakFormat", streakFormat);
  v.Field("noStreakText", noStreakText);
}

std::string DailyCalendar::DayText(const DailyDate& day) {
  static const char* kNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // Weekday() has to count from Monday = 0 to Sunday = 6 to match the table.
  return std::string(kNames[day.Weekday()]) + "\n" + std::to_string(day.day);
}

std::string DailyCalendar::StreakText() const {
  const int n = DailyRooms::Streak(today);
  if (n == 0) return noStreakText;
  std::string s = streakFormat;
  if (size_t at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, std::to_string(n));
  return s;
}

void DailyCalendar::Start() {
  if (!dayButton) {
    Log::Warning("DailyCalendar on " + gameObject()->name() + ": no dayButton template; the calendar stays empty");
  } else {
    for (int i = 0; i < DailyRooms::kCalendarDays; ++i) {
      // With 7 days, i = 0 is six days before today and i = 6 is today.
      const DailyDate day = today.Plus(i - (DailyRooms::kCalendarDays - 1));
      GameObject* go = Resources::Instantiate(dayButton, transform());
      if (!go) break;
      go->set_name("Day" + std::to_string(i));
      if (auto* rect = go->GetComponent<RectTransform>()) {
        rect->SetSizeDelta(Vector2(buttonSize, buttonSize));
        // Centres the row on its anchor: 7 buttons 128 apart run from x = -384 to 384.
        rect->SetAnchoredPosition(Vector2((i - (DailyRooms::kCalendarDays - 1) * 0.5f) * spacing, 0));
      }
      if (auto* text = go->GetComponent<Text>()) {
        text->text = DayText(day);
        text->fontSize = fontSize;
      }
      if (auto* image = go->GetComponent<Image>())
        image->SetColor(DailyRooms::Completed(day) ? playedColor : openColor);
      auto* button = go->GetComponent<Button>();
      // A template without a Button still shows its day, but gets no click and no place in
      // _buttons.
      if (!button) continue;
      button->onClick.AddListener([this, day] {
        if (_opening || !_shown) return;
        _opening = true;
        DailyRooms::Open(day);
      });
      _buttons.emplace_back(button);
    }
  }
  if (Text* s = streakLabel.Get()) s->text = StreakText();
  // _shown starts out true, so this call really applies the hidden state; the Update after it
  // shows the calendar at once if its item already has the focus.
  Show(false);
  Update();
}

void DailyCalendar::Update() {
  const LevelSelectController* select = levelSelect.Get();
  // The daily item comes right after the levels: with 20 levels they take indices 0 to 19 and it
  // has 20.
  Show(!_opening && select && select->dailyItem && select->currentItemIndex() == select->levelCount());
}

void DailyCalendar::Show(bool shown) {
  if (shown == _shown) return;
  _shown = shown;
  if (auto* group = gameObject()->GetComponent<CanvasGroup>()) {
    group->SetAlpha(shown ? 1.0f : 0.0f);
    group->interactable = shown;
    group->blocksRaycasts = shown;
  }
  // The label is a separate reference that need not lie under the group, so its own alpha is set
  // too.
  if (Text* s = streakLabel.Get()) s->SetAlpha(shown ? 1.0f : 0.0f);
}
