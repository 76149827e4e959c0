#pragma once
// DailyRooms: the daily room as the game keeps it. Each day's room is made
// on the device the first time it is opened (by the DailyRoomMaker service)
// and kept in the player's data folder, beside the preferences store:
//   <data>/daily/Daily-2027-01-05.json            the scene
//   <data>/daily/Daily-2027-01-05.solution.json   its recorded runs (hints, autoplay)
// (with the room's description and report). A day's completion is the level
// completion of its scene name, so it is stored by date like any level's.
#include <optional>
#include <string>

#include "game/level/DailyDate.h"

class DailyRooms {
 public:
  DailyRooms() = delete;

  // Days the calendar offers: today and the six before it.
  static constexpr int kCalendarDays = 7;

  // The folder the rooms are kept in: "daily" beside the preferences file,
  // or under the system's temp folder when the store lives in memory only.
  static std::string Folder();
  static std::string ScenePath(const DailyDate& day);
  static std::string SolutionPath(const DailyDate& day);
  // Whether the day's scene is there; Ensure makes it when it is not (false
  // with `error` when no maker is installed or it found nothing).
  static bool Exists(const DailyDate& day);
  static bool Ensure(const DailyDate& day, std::string& error);

  static bool Completed(const DailyDate& day);
  // Days in a row with a completed room, ending today, or yesterday while
  // today's is still to play (a streak is not lost before the day is over).
  static int Streak(const DailyDate& today);

  // Leaves the current scene for the day's room as the level select leaves
  // for a level: the screen fades, then the room opens. A room not made yet
  // is made first, behind the faded screen with a progress line, while the
  // game goes on drawing and reading input (DailyRoomProgress); going back
  // cancels it. When it cannot be made an error line says why and the menu
  // opens again. Main thread, in a frame.
  static void Open(const DailyDate& day);
  // The day a scene name belongs to ("Daily-2027-01-05"); nullopt for others.
  static std::optional<DailyDate> DayOfScene(const std::string& sceneName);
};
