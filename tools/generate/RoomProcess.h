#pragma once
// RoomProcess: a day's room made by the room generator in a process of its
// own (the game's executable run as its helper, `quindle --make-daily-room
// DATE --assets DIR`), so that the game's main thread goes on drawing frames
// and reading input meanwhile: it only reads, once a frame and without
// waiting, the helper's lines on a pipe.
//
// The generator's solver plays each candidate in an engine runtime of its
// own, with the game's statics; a process keeps all of that apart from the
// game's (a thread would share them). The helper writes nothing: it hands the
// room over on its pipe and the game writes the four files, all or nothing,
// when the helper is done. So a making that is cancelled, or a helper that
// dies, leaves nothing in the data folder.
//
// POSIX only (posix_spawn); the browser build has no processes.
#include <sys/types.h>

#include <memory>
#include <string>

#include "game/level/DailyDate.h"
#include "game/level/DailyRoomJob.h"
#include "tools/generate/RoomGenerator.h"

class RoomProcess : public DailyRoomJob {
 public:
  // Starts `helper` making `day`'s room from the assets in `assets`, to be
  // written into `folder`. Null with `error` set when it cannot be started.
  static std::unique_ptr<RoomProcess> Spawn(const std::string& helper, const DailyDate& day, const std::string& assets,
                                            const std::string& folder, std::string& error);
  // A helper still running is killed and waited for.
  ~RoomProcess() override;

  Status Poll() override;
  int candidatesTried() const override { return _tried; }
  std::string error() const override { return _error; }
  // The helper's process id while it runs; -1 once it has ended.
  pid_t pid() const { return _pid; }

  // The generator's options for a day's room: its difficulty, seed and name,
  // one worker. The same room wherever it is made.
  static GenerateOptions DailyOptions(const DailyDate& day, const std::string& assets);
  // The helper's side (main() of `quindle --make-daily-room`): makes the
  // room and writes to standard output one line per candidate tried,
  // "candidate N: VERDICT", then "room JSON" (RoomFiles::ToJson) or
  // "error WHY". Exit status 0 made, 4 no room found.
  static int RunHelper(const DailyDate& day, const std::string& assets);

 private:
  RoomProcess() = default;
  void Line(const std::string& line);
  void Reap(bool kill);

  DailyDate _day;
  std::string _folder, _buffer, _room, _error, _helperError;
  pid_t _pid = -1;
  int _fd = -1;
  int _tried = 0;
  Status _status = Status::Running;
};
