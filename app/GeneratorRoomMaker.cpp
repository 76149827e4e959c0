#include "app/GeneratorRoomMaker.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/level/DailyDate.h"
#include "tools/generate/RoomFiles.h"
#include "tools/generate/RoomGenerator.h"

bool GeneratorRoomMaker::Make(const DailyDate& day, const std::string& folder, std::string& error) {
  const auto t0 = std::chrono::steady_clock::now();
  GenerateOptions o;
  o.difficulty = day.Difficulty();
  o.seed = day.Seed();
  o.name = day.SceneName();
  o.date = day.Text();
  o.assetsRoot = engine::Runtime::Current()->assetsRoot();
  o.workers = 1;  // a phone's or a browser's game has one process
  const GeneratedRoom room = RoomGenerator::Generate(o);
  if (!room.found) {
    error = room.error;
    return false;
  }
  if (!RoomFiles::Write(folder, o.name, room, error)) return false;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  engine::Log::Info("Daily room: made \"" + room.title + "\" for " + day.Text() + " in " + seconds + " s (" +
                    std::to_string(room.candidatesTried) + " candidates)");
  return true;
}
