#pragma once
// DailyRoomMaker: the service that makes a day's room on the device. The game
// only asks for it (DailyRooms); the application installs the one that runs
// the room generator (a runtime service, Runtime::SetService<DailyRoomMaker>).
#include <string>

struct DailyDate;

class DailyRoomMaker {
 public:
  virtual ~DailyRoomMaker() = default;
  // Writes the day's room (its scene DailyRooms::ScenePath(day), its solution
  // file beside it) into `folder`, all or nothing. Main thread; it may take
  // seconds. False with `error` set when no room could be made.
  virtual bool Make(const DailyDate& day, const std::string& folder, std::string& error) = 0;
};
