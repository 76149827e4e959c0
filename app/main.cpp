// quindle: the game executable.
//
//   build/quindle                      the game in a window
//   build/quindle --headless ...       the game without a window, at a fixed
//                                      step, as fast as the machine allows
// Exit status: 0 at a normal end, 1 when the start scene or the solution file
// cannot be loaded (or no display is available for a window), 2 for bad
// arguments, 4 when --autoplay finds a move that does not remove its target
// (1 when autoplay finds no recorded run to play), 5 when --seconds ends an
// autoplay run before its level completed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/AppOptions.h"
#include "app/AssetsLocation.h"
#include "app/GameRunner.h"
#include "engine/core/Log.h"
#include "game/level/DailyDate.h"
#include "tools/generate/RoomProcess.h"

// An exception that gets this far is our own fault: the process ends with its
// text, as std::terminate prints it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  AppOptions options;
  std::string error;
  if (!ParseAppOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "quindle: %s\n%s", error.c_str(), AppUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", AppUsage().c_str());
    return 0;
  }
  if (!options.makeDailyRoom.empty()) {
    // The game's helper: one room, no window (docs/daily.md).
    const AssetsLocation assets = FindAssets(options.assetsDir);
    if (assets.root.empty()) {
      std::printf("error the game's data folder cannot be found\n");
      return 2;
    }
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    return RoomProcess::RunHelper(*DailyDate::Parse(options.makeDailyRoom), assets.root);
  }
  return RunGame(options);
}
