/*
 * Provides the default job for making a daily room: it keeps the request, runs the maker's
 * blocking Make inside a poll, and then repeats the stored result.
 */
#include "game/level/DailyRoomMaker.h"

#include "game/level/DailyDate.h"

namespace {

// Makes the room with the maker's Make, on the main thread, one frame late.
class MakeInOnePoll : public DailyRoomJob {
 public:
  MakeInOnePoll(DailyRoomMaker& maker, const DailyDate& day, std::string folder)
      : _maker(maker), _day(day), _folder(std::move(folder)) {}

  Status Poll() override {
    // Once Make has succeeded or failed, later polls must not run it again.
    if (_status != Status::Running) return _status;
    if (_polls++ == 0) return _status;
    _status = _maker.Make(_day, _folder, _error) ? Status::Made : Status::Failed;
    return _status;
  }
  int candidatesTried() const override { return 0; }
  std::string error() const override { return _error; }

 private:
  // Held by reference, so the maker must outlive the job.
  DailyRoomMaker& _maker;
  DailyDate _day;
  std::string _folder, _error;
  int _polls = 0;
  Status _status = Status::Running;
};

}  // namespace

std::unique_ptr<DailyRoomJob> DailyRoomMaker::Start(const DailyDate& day, const std::string& folder) {
  return std::make_unique<MakeInOnePoll>(*this, day, folder);
}
