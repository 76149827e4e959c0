#pragma once
// GeneratorRoomMaker: the game's DailyRoomMaker: each day's room comes from
// the room generator (tools/generate/RoomGenerator.h), at the day's
// difficulty from the day's seed, so every device makes the same room for
// the same day.
//
// Start() makes it in a helper process (tools/generate/RoomProcess.h), this
// game's own executable run with --make-daily-room, while the game goes on;
// without a helper (the browser build) or when it cannot start, the room is
// made on the main thread, as Make() makes it (the command line's
// `--scene Daily` start, before the first frame, makes it so too).
#include <string>

#include "game/level/DailyRoomMaker.h"

class GeneratorRoomMaker : public DailyRoomMaker {
 public:
  // `helper`: the executable to run as the helper; empty for none.
  explicit GeneratorRoomMaker(std::string helper = {}) : _helper(std::move(helper)) {}

  bool Make(const DailyDate& day, const std::string& folder, std::string& error) override;
  std::unique_ptr<DailyRoomJob> Start(const DailyDate& day, const std::string& folder) override;

 private:
  std::string _helper;
};
