#pragma once
// GeneratorRoomMaker: the game's DailyRoomMaker: each day's room comes from
// the room generator (tools/generate/RoomGenerator.h) in this process, at the
// day's difficulty from the day's seed, so every device makes the same room
// for the same day.
#include "game/level/DailyRoomMaker.h"

class GeneratorRoomMaker : public DailyRoomMaker {
 public:
  bool Make(const DailyDate& day, const std::string& folder, std::string& error) override;
};
