#pragma once
// HintReminder: reminds a player who has stalled that hints exist. After
// timeToWaitForReminder seconds of game time without a removal (counted from
// the last removal; never before the first), the reminder panel fades in,
// holds for reminderDuration seconds and fades out. At most once per level,
// at most numberOfRemindersGlobal times per installation, and never again
// once the player has asked for a hint. The count lives in the preferences
// store under "HintReminderSeen".
#include <optional>
#include <string>

#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"

namespace engine {
class CanvasGroup;
}
class LevelObject;
class RemovalTarget;

class HintReminder : public engine::Component {
  QUINDLE_COMPONENT(HintReminder)
 public:
  engine::Handle<engine::CanvasGroup> reminderPanel;
  int32_t numberOfRemindersGlobal = 3;
  float timeToWaitForReminder = 45;  // seconds of game time
  float reminderDuration = 10;       // seconds fully visible
  static inline const std::string PlayerPrefsKey = "HintReminderSeen";

  void ShowReminder();
  bool reminderShown() const { return _reminderShown; }

  void VisitFields(engine::FieldVisitor& v) override;
  void VisitOperations(engine::OperationVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  void HandleTargetRemoved(RemovalTarget* target, ReceiverSet& receivers);
  void HandleHintProvided(const LevelObject* hint);
  static void StoreCount(int32_t value);

  // Game time of the last removal; absent until the first.
  std::optional<float> _timeSinceLastTargetRemoved;
  bool _reminderShown = false;
};
