/*
 * Records a finished tutorial in the preferences under a prefix plus its scene name, and answers
 * from the same key whether a scene has been finished. It listens for level completion from Start
 * until it is disabled.
 */
#include "game/ui/TutorialCompletionPersistence.h"

#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/core/SceneField.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(TutorialCompletionPersistence)

std::string TutorialCompletionPersistence::GetFullKey(const std::string& sceneName) {
  return PlayerPrefsConstants::TUTORIAL_COMPLETED_PREFIX_KEY + sceneName;
}

bool TutorialCompletionPersistence::IsTutorialCompleted(const SceneField& scene) {
  // Only the key's presence counts; the stored 1 is not read.
  return Preferences::Current().HasKey(GetFullKey(scene.SceneName()));
}

void TutorialCompletionPersistence::Start() {
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &TutorialCompletionPersistence::HandleLevelCompleteRegistered);
  _subscribed = true;
}

void TutorialCompletionPersistence::OnDisable() {
  if (!_subscribed) return;
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this,
                                                    &TutorialCompletionPersistence::HandleLevelCompleteRegistered);
  _subscribed = false;
}

void TutorialCompletionPersistence::HandleLevelCompleteRegistered() {
  Preferences& prefs = Preferences::Current();
  // The name is taken when the event arrives, so the tutorial must still be the active scene. It
  // must also equal the name the SceneField gives, or the record will not be found.
  prefs.SetInt(GetFullKey(Runtime::Current()->scenes().activeSceneName()), 1);
  // Saved at once, so that the record does not depend on a normal exit.
  prefs.Save();
}
