#include "game/solutions/HintReminder.h"

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UITweens.h"
#include "game/core/GameEvents.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HintReminder)

namespace {
constexpr float kFade = 0.5f;
}

void HintReminder::VisitFields(FieldVisitor& v) {
  v.Field("reminderPanel", reminderPanel);
  v.Field("numberOfRemindersGlobal", numberOfRemindersGlobal);
  v.Field("timeToWaitForReminder", timeToWaitForReminder);
  v.Field("reminderDuration", reminderDuration);
}

void HintReminder::VisitOperations(OperationVisitor& v) { v.Operation("ShowReminder", &HintReminder::ShowReminder); }

void HintReminder::OnEnable() {
  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &HintReminder::HandleTargetRemoved);
  GameEvents::OnHintProvided.Subscribe(this, &HintReminder::HandleHintProvided);
}

void HintReminder::OnDisable() {
  GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &HintReminder::HandleTargetRemoved);
  GameEvents::OnHintProvided.Unsubscribe(this, &HintReminder::HandleHintProvided);
}

void HintReminder::Start() {
  if (Preferences::Current().GetInt(PlayerPrefsKey, 0) >= numberOfRemindersGlobal) set_enabled(false);
}

void HintReminder::HandleTargetRemoved(RemovalTarget*, ReceiverSet&) { _timeSinceLastTargetRemoved = Time::time(); }

void HintReminder::HandleHintProvided(const LevelObject*) { StoreCount(numberOfRemindersGlobal); }

void HintReminder::StoreCount(int32_t value) {
  Preferences& prefs = Preferences::Current();
  prefs.SetInt(PlayerPrefsKey, value);
  prefs.Save();
}

void HintReminder::Update() {
  if (_reminderShown || !_timeSinceLastTargetRemoved) return;
  // With the default wait of 45, a last removal at 100 s brings the reminder on the first frame at
  // or after 145 s.
  if (Time::time() - *_timeSinceLastTargetRemoved >= timeToWaitForReminder) ShowReminder();
}

void HintReminder::ShowReminder() {
  // Set before the panel check, so a missing panel is warned about once and not on every later
  // Update.
  _reminderShown = true;
  CanvasGroup* panel = reminderPanel.Get();
  Handle<CanvasGroup> h(panel);
  auto finish = [h] {
    if (h) h->gameObject()->SetActive(false);
    StoreCount(Preferences::Current().GetInt(PlayerPrefsKey, 0) + 1);
  };
  if (!panel) {
    // Nothing the player could see: the reminder is not counted.
    Log::Warning("HintReminder on " + gameObject()->name() + " has no reminderPanel; no reminder shown.");
    return;
  }
  panel->gameObject()->SetActive(true);
  panel->SetAlpha(0);
  auto s = Tweens::Sequence();
  // With the defaults this runs 0.5 + 10 + 0.5 = 11 seconds; the count rises only on completion,
  // so a sequence cut short is not counted.
  s.Append(UITweens::Fade(panel, 1, kFade)).AppendInterval(reminderDuration).Append(UITweens::Fade(panel, 0, kFade));
  s.SetLink(panel).OnComplete(finish);
}
