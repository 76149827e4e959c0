#pragma once
// DailyRoomMaker: the service that makes a day's room on the device. The game
// only asks for it (DailyRooms); the application installs the one that runs
// the room generator (a runtime service, Runtime::SetService<DailyRoomMaker>).
#include <memory>
#include <string>

#include "game/level/DailyRoomJob.h"

struct DailyDate;

class DailyRoomMaker {
 public:
  virtual ~DailyRoomMaker() = default;
  // Writes the day's room (its scene DailyRooms::ScenePath(day), its solution
  // file beside it) into `folder`, all or nothing, before it returns. Main
  // thread; it may take seconds. False with `error` set when no room could
  // be made.
  virtual bool Make(const DailyDate& day, const std::string& folder, std::string& error) = 0;
  // Starts making the day's room into `folder` and returns at once; the job
  // says when it is there. This one makes it with Make, on the job's second
  // Poll (the first lets a frame say that the room is being made): a maker
  // that can make rooms away from the main thread overrides it.
  virtual std::unique_ptr<DailyRoomJob> Start(const DailyDate& day, const std::string& folder);
};
