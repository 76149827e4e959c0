/*
 * Generates a day's room and writes it to a folder, in a helper process when one can be spawned
 * and otherwise in this process. Start hands over to the base class's Start when there is no
 * helper or no job comes back. Make blocks until the files are written, and needs a current
 * runtime for the assets root.
 */
#include "app/GeneratorRoomMaker.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/level/DailyDate.h"
#include "tools/generate/RoomFiles.h"
#include "tools/generate/RoomGenerator.h"
#include "tools/generate/RoomProcess.h"

bool GeneratorRoomMaker::Make(const DailyDate& day, const std::string& folder, std::string& error) {
  const auto t0 = std::chrono::steady_clock::now();
  const GenerateOptions o = RoomProcess::DailyOptions(day, engine::Runtime::Current()->assetsRoot());
  const GeneratedRoom room = RoomGenerator::Generate(o);
  if (!room.found) {
    error = room.error;
    return false;
  }
  // Reached only with a found room; Write reports its own failure through error.
  if (!RoomFiles::Write(folder, o.name, room, error)) return false;
  // The logged time covers both generating and writing.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  engine::Log::Info("Daily room: made \"" + room.title + "\" for " + day.Text() + " in " + seconds + " s (" +
                    std::to_string(room.candidatesTried) + " candidates)");
  return true;
}

std::unique_ptr<DailyRoomJob> GeneratorRoomMaker::Start(const DailyDate& day, const std::string& folder) {
  if (!_helper.empty()) {
    std::string error;
    if (auto job = RoomProcess::Spawn(_helper, day, engine::Runtime::Current()->assetsRoot(), folder, error))
      return job;
    engine::Log::Warning("Daily room: " + error + "; making it in the game instead");
  }
  return DailyRoomMaker::Start(day, folder);
}
