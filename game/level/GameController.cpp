/*
 * Moves the player between menu, tutorials, levels and outro, and writes progress to the
 * preferences. Each change of scene announces itself on GameEvents, fades the screen and loads
 * after kSceneChangeDelay. Completion arrives as two events: the first saves progress, the second,
 * after the closing animation, picks the next scene. The static lists point into the live
 * controller's own vectors, so the static methods work from any scene but must allow for null
 * lists.
 */
#include "game/level/GameController.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tween.h"
#include "engine/core/Tweens.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Operations.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/core/Utils.h"
#include "game/level/DailyRooms.h"
#include "game/ui/MenuLevelItem.h"
#include "game/ui/TutorialController.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(GameController)

// The menu is the one scene of ours that binds the player's progress,
// settings, links and purchases; every other file is refused those calls.
namespace {
// The constant exists for its initializer, which declares the menu scene during static
// initialization.
[[maybe_unused]] const bool kMenuDeclared = SceneLoader::DeclareMenuScene(GameController::kMenuScene);
}

void GameController::VisitFields(FieldVisitor& v) {
  v.Field("levels", levels);
  v.Field("tutorials", tutorials);
  v.Field("outroScene", outroScene);
}

void GameController::VisitOperations(OperationVisitor& v) {
  v.MenuOperation("StartNewGame", &GameController::StartNewGame);
  v.Operation("ResumeGame", &GameController::ResumeGame);
}

void GameController::Start() {
  // A revisit of the menu brings a second controller: the newest one, with
  // the level select beside it, takes over and the older one goes.
  for (GameController* other : Runtime::Current()->scenes().FindObjectsOfType<GameController>(true))
    if (other != this) GameObject::Destroy(other->gameObject());
  GameObject::DontDestroyOnLoad(gameObject());
  // From here IsPresentInternal reports true, and the static methods read this component's vectors
  // in place, without a copy.
  _levels = &levels;
  _tutorials = &tutorials;
  GameEvents::OnLevelCompleteAnimationFinished.Subscribe(this, &GameController::HandleLevelCompleteAnimationFinished);
  GameEvents::OnLevelCompleteRegistered.Subscribe(this, &GameController::HandleLevelCompleteRegistered);
  _subscribed = true;
}

void GameController::OnDisable() {
  // A controller disabled before its Start ran has nothing to unsubscribe.
  if (!_subscribed) return;
  GameEvents::OnLevelCompleteAnimationFinished.Unsubscribe(this, &GameController::HandleLevelCompleteAnimationFinished);
  GameEvents::OnLevelCompleteRegistered.Unsubscribe(this, &GameController::HandleLevelCompleteRegistered);
  _subscribed = false;
}

// Each pointer is cleared only if it still refers to this component: when a newer controller has
// already taken over in Start, the older one's teardown must leave the new lists alone.
void GameController::OnDestroy() {
  // The static lists point into this component; a later scene must not reach
  // them once it is gone.
  if (_levels == &levels) _levels = nullptr;
  if (_tutorials == &tutorials) _tutorials = nullptr;
}

std::string GameController::TitleOf(const std::string& sceneName, int* number) {
  // Set before any return, so a scene that is not found gives 0. The third entry gives 3, even if
  // its title is empty; the number, not the title, tells whether a scene is listed.
  if (number) *number = 0;
  if (!_levels) return {};
  for (size_t i = 0; i < _levels->size(); ++i) {
    if ((*_levels)[i]._Scene.SceneName() != sceneName) continue;
    if (number) *number = static_cast<int>(i) + 1;
    return (*_levels)[i].title;
  }
  return {};
}

void GameController::StartNewGame() {
  // Only the highest completed index is forgotten; the completion keys of the single levels stay.
  Preferences::Current().DeleteKey(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY);
  StartFirstLevel();
}

void GameController::ResumeGame() { StartNextLevel(); }

void GameController::StartFirstLevel() {
  if (_levels && !_levels->empty()) AnimateIntoLevel((*_levels)[0]);
  else Log::Error("No levels provided to the MenuController component");
}

// Finds the active scene in the list and enters the entry after it. A scene that is not listed
// matches nothing, and the call ends without a fade or load.
void GameController::StartNextLevel() {
  Log::Info("Starting next level.");
  if (!_levels) return;
  const std::string& active = Runtime::Current()->scenes().activeSceneName();
  for (size_t i = 0; i < _levels->size(); ++i) {
    if ((*_levels)[i]._Scene.SceneName() != active) continue;
    // The last level wraps round to the first. Completing it does not get here, because
    // HandleLevelCompleteAnimationFinished sends it to the outro first.
    if (i + 1 == _levels->size()) StartFirstLevel();
    else AnimateIntoLevel((*_levels)[i + 1]);
    return;
  }
}

void GameController::Restart() {
  if (!_levels) return;
  const std::string active = Runtime::Current()->scenes().activeSceneName();
  std::vector<LevelIcon> copy = *_levels;
  for (const LevelIcon& l : copy)
    if (l._Scene.SceneName() == active) {
      AnimateIntoLevel(l);
      return;
    }
  // A level of no list (a daily room) that came from a file: that file again.
  const Scene* scene = Runtime::Current()->scenes().activeScene();
  // Leaves before the fade, since with no file to load the screen would stay dark.
  if (!scene || scene->path().empty()) return;
  Log::Info("Restarting " + active + " from " + scene->path());
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  Utils::ScreenFadeOut();
  Tweens::DelayedCall(kSceneChangeDelay,
                      [path = scene->path()] { Runtime::Current()->scenes().LoadSceneFromFile(path); });
}

void GameController::AnimateIntoLevel(const LevelIcon& level) {
  Log::Info("Animating in to level " + level._Scene.SceneName());
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  // Stays -1 for a level outside the list. That value is stored too, and
  // HandleLevelCompleteRegistered then finds it no higher than any completed index.
  int index = -1;
  if (_levels)
    for (size_t i = 0; i < _levels->size(); ++i) {
      const LevelIcon& l = (*_levels)[i];
      // Name, asset and menu icon must all agree, so two entries that share a scene name can still
      // be told apart.
      if (l._Scene.SceneName() == level._Scene.SceneName() && l._Scene.m_SceneAsset == level._Scene.m_SceneAsset &&
          l._MenuIcon == level._MenuIcon) {
        index = static_cast<int>(i);
        break;
      }
    }
  // Remembered now because HandleLevelCompleteRegistered compares this index with the highest
  // completed one when the level ends.
  Preferences::Current().SetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, index);
  Utils::ScreenFadeOut();
  TutorialController::_Mode = TutorialController::TutorialSceneMode::OpenNextSceneOnComplete;
  // Copied because the level reference may not last until the delayed load.
  std::string levelName = level._Scene.SceneName();
  Tweens::DelayedCall(kSceneChangeDelay, [levelName] {
    if (_tutorials)
      for (const TutorialScene& t : *_tutorials)
        if (t._Level.SceneName() == levelName) {
          // The tutorial is loaded in place of the level it is paired with.
          Runtime::Current()->scenes().LoadScene(t._Tutorial.SceneName());
          return;
        }
    Runtime::Current()->scenes().LoadScene(levelName);
  });
}

void GameController::HandleLevelCompleteRegistered() {
  Preferences& prefs = Preferences::Current();
  // A daily room is no step of the list: the last level started stays
  // uncompleted by it.
  const bool daily = DailyRooms::DayOfScene(Runtime::Current()->scenes().activeSceneName()).has_value();
  if (!daily && prefs.HasKey(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY)) {
    int s = prefs.GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, 0);
    int c = prefs.HasKey(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY)
                ? prefs.GetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, 0)
                : -1;
    // The stored index only rises: finishing level 4 after 2 stores 4, and replaying 1 leaves it
    // at 4. With no key yet, c is -1, so finishing index 0 counts.
    if (s > c) prefs.SetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, s);
  }
  // Written for daily rooms as well; DailyRooms::Completed and the streak read this key.
  prefs.SetInt(PlayerPrefsConstants::GetLevelCompletedKey(Runtime::Current()->scenes().activeSceneName()), 1);
}

void GameController::HandleLevelCompleteAnimationFinished() {
  const std::string& active = Runtime::Current()->scenes().activeSceneName();
  if (_levels && !_levels->empty() && _levels->back()._Scene.SceneName() == active) {
    GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
    Utils::ScreenFadeOut();
    std::string outro = outroScene.SceneName();
    Tweens::DelayedCall(kSceneChangeDelay, [outro] { Runtime::Current()->scenes().LoadScene(outro); });
    return;
  }
  // Must come before StartNextLevel, which would not find a daily room in the list and would leave
  // the player in the finished room.
  if (DailyRooms::DayOfScene(active)) {
    // A daily room has no next level: back to the menu.
    GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
    Utils::ScreenFadeOut();
    Tweens::DelayedCall(kSceneChangeDelay, [] { Runtime::Current()->scenes().LoadScene(kMenuScene); });
    return;
  }
  StartNextLevel();
}

void GameController::Update() {
  if (Input::GetKeyDown(KeyCode::M)) {
    // The earlier volume is not remembered: muting at 0.4 and pressing M again gives 1.0.
    if (AudioSystem* audio = AudioSystem::Current()) audio->SetMasterVolume(audio->GetMasterVolume() <= 0 ? 1.0f : 0.0f);
  }
}

void GameController::SaveCompletionWithoutControllerInternal() {
  Preferences::Current().SetInt(
      PlayerPrefsConstants::GetLevelCompletedKey(Runtime::Current()->scenes().activeSceneName()), 1);
}

void GameController::LeaveLevelWithoutControllerInternal() {
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  Utils::ScreenFadeOut();
  // Taken by value so the delayed call still has the name of the level that was left.
  std::string level = Runtime::Current()->scenes().activeSceneName();
  Tweens::DelayedCall(kSceneChangeDelay, [level] {
    SceneManager& scenes = Runtime::Current()->scenes();
    // sceneExists is tested before it is called, as it may be unset; the level is then reopened as
    // if there were no menu.
    const bool hasMenu = scenes.sceneExists && scenes.sceneExists(kMenuScene);
    const std::string next = hasMenu ? std::string(kMenuScene) : level;
    Log::Info("No game controller in this run: opening " + next);
    scenes.LoadScene(next);
  });
}
