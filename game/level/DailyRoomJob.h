#pragma once
// DailyRoomJob: one daily room being made, asked how it goes once a frame
// (DailyRoomMaker::Start makes one; DailyRoomProgress polls it behind the
// faded screen and opens the room when it is there).
#include <string>

class DailyRoomJob {
 public:
  enum class Status { Running, Made, Failed };

  // Dropping a job that is still running cancels it: its work stops and
  // nothing of it is left in the data folder (the room's files appear there
  // only when Poll says Made).
  virtual ~DailyRoomJob() = default;

  // Main thread, once a frame. Returns at once while the room is made
  // elsewhere; a maker with nowhere else to make it does the whole making in
  // one Poll (see DailyRoomMaker::Start). Made: the room's files are in the
  // folder. Failed: error() says why.
  virtual Status Poll() = 0;
  // Candidate rooms tried so far, for the progress line.
  virtual int candidatesTried() const = 0;
  virtual std::string error() const = 0;
};
