/*
 * Ties a calendar day to its files and its completion key, all derived from the day's scene name,
 * and brings its room on screen. Ensure makes a missing room before it returns, while Open waits
 * out the fade and then loads the scene or hands a running job to DailyRoomProgress. Both look the
 * maker up among the runtime's services and handle there being none.
 */
#include "game/level/DailyRooms.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/core/Utils.h"
#include "game/level/DailyRoomMaker.h"
#include "game/level/GameController.h"
#include "game/ui/DailyRoomProgress.h"

using namespace engine;
namespace fs = std::filesystem;

std::string DailyRooms::Folder() {
  const fs::path store = Preferences::Current().Path();
  std::error_code ec;
  const fs::path base = store.empty() ? fs::temp_directory_path(ec) / "quindle" : store.parent_path();
  return (base / "daily").string();
}

std::string DailyRooms::ScenePath(const DailyDate& day) { return Folder() + "/" + day.SceneName() + ".json"; }

std::string DailyRooms::SolutionPath(const DailyDate& day) {
  return Folder() + "/" + day.SceneName() + ".solution.json";
}

bool DailyRooms::Exists(const DailyDate& day) {
  std::error_code ec;
  // A scene without its solution counts as missing. The error_code overloads turn a file system
  // error into false instead of an exception.
  return fs::is_regular_file(ScenePath(day), ec) && fs::is_regular_file(SolutionPath(day), ec);
}

bool DailyRooms::Ensure(const DailyDate& day, std::string& error) {
  if (Exists(day)) return true;
  Runtime* rt = Runtime::Current();
  DailyRoomMaker* maker = rt ? rt->Service<DailyRoomMaker>() : nullptr;
  if (!maker) {
    error = "this build cannot make daily rooms";
    return false;
  }
  Log::Info("Daily room: making the room of " + day.Text() + " (difficulty " + std::to_string(day.Difficulty()) +
            ") in " + Folder());
  if (!maker->Make(day, Folder(), error)) return false;
  // Make's success is checked against the disk, so true from Ensure means both files were found.
  if (!Exists(day)) {
    error = "the room of " + day.Text() + " was made but its files are not in " + Folder();
    return false;
  }
  return true;
}

bool DailyRooms::Completed(const DailyDate& day) {
  return Preferences::Current().HasKey(PlayerPrefsConstants::GetLevelCompletedKey(day.SceneName()));
}

int DailyRooms::Streak(const DailyDate& today) {
  // If today is open but the two days before it are completed, the count starts at yesterday and
  // gives 2; with today completed as well it gives 3.
  DailyDate day = Completed(today) ? today : today.Plus(-1);
  int n = 0;
  while (Completed(day) && n < 100000) ++n, day = day.Plus(-1);
  return n;
}

std::optional<DailyDate> DailyRooms::DayOfScene(const std::string& sceneName) {
  if (sceneName.rfind("Daily-", 0) != 0) return std::nullopt;
  // Skips the six characters of "Daily-"; Parse must accept the rest, so the prefix alone does not
  // make a daily room.
  return DailyDate::Parse(sceneName.substr(6));
}

void DailyRooms::Open(const DailyDate& day) {
  Log::Info("Daily room: opening " + day.Text());
  GameEvents::Invoke(GameEvents::OnLevelOpenTriggered);
  Utils::ScreenFadeOut();
  // The day is captured by value because the caller's reference may be gone when the delay ends.
  Tweens::DelayedCall(GameController::kSceneChangeDelay, [day] {
    Runtime* rt = Runtime::Current();
    SceneManager& scenes = rt->scenes();
    if (Exists(day)) {
      scenes.LoadSceneFromFile(ScenePath(day));
      return;
    }
    DailyRoomMaker* maker = rt->Service<DailyRoomMaker>();
    if (!maker) {
      Log::Error("Daily room " + day.Text() + ": this build cannot make daily rooms");
      scenes.LoadScene(GameController::kMenuScene);
      return;
    }
    // Made behind the faded screen, with a line saying so; the room opens
    // when it is there (DailyRoomProgress).
    Log::Info("Daily room: making the room of " + day.Text() + " (difficulty " + std::to_string(day.Difficulty()) +
              ") in " + Folder());
    DailyRoomProgress::Begin(day, maker->Start(day, Folder()));
  });
}
