// A day's room made by the game's helper process (`quindle
// --make-daily-room`): the room arrives while every poll returns at once, a
// making dropped halfway leaves no file and no helper behind, and a helper
// that cannot make the room says why.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/E2eSupport.h"
#include "support/ScratchFolder.h"
#include "tools/generate/RoomFiles.h"
#include "tools/generate/RoomProcess.h"

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

namespace {

// The fraction of a second is kept, since the slowest poll is compared with 0.1.
double Seconds(WallClock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

TEST(RoomProcessTest, TheRoomArrivesWhilePollsReturnAtOnce) {
  testsupport::ScratchFolder dir("room-process");
  const DailyDate day = *DailyDate::Parse("2027-01-04");  // a Monday, gentle
  std::string error;
  auto job = RoomProcess::Spawn(QuindleExe(), day, SourcePath("assets"), dir / "daily", error);
  ASSERT_TRUE(job) << error;
  EXPECT_GT(job->pid(), 0);
  int running = 0;
  double slowest = 0;
  DailyRoomJob::Status status = DailyRoomJob::Status::Running;
  // If the helper hangs, the status is still Running when this limit passes, and the check after
  // the loop fails instead of the test waiting forever.
  const WallClock::time_point deadline = WallClock::now() + std::chrono::seconds(240);
  while (WallClock::now() < deadline) {
    const WallClock::time_point t0 = WallClock::now();
    status = job->Poll();
    // Taken before the break, so the poll that reports the end is timed too.
    slowest = std::max(slowest, Seconds(WallClock::now() - t0));
    if (status != DailyRoomJob::Status::Running) break;
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a frame's other work
  }
  ASSERT_EQ(status, DailyRoomJob::Status::Made) << job->error();
  // At least six polls must find the helper running, each followed by a 5 ms sleep: 30 ms or more
  // in which the room was not ready.
  EXPECT_GT(running, 5) << "the room was made inside a poll";
  EXPECT_LT(slowest, 0.1) << "a poll waited for the helper";
  EXPECT_GE(job->candidatesTried(), 1);
  EXPECT_EQ(job->pid(), -1);
  for (const std::string& file : RoomFiles::FileNames(day.SceneName()))
    EXPECT_TRUE(fs::is_regular_file(dir / ("daily/" + file))) << file;
  std::ifstream report(dir / ("daily/" + day.SceneName() + ".report.json"));
  const nlohmann::json j = nlohmann::json::parse(report, nullptr, false);
  EXPECT_EQ(j.value("date", ""), "2027-01-04");
  EXPECT_EQ(j.value("difficulty", 0), day.Difficulty());
}

TEST(RoomProcessTest, DroppedWhileRunningLeavesNoFileAndNoHelper) {
  testsupport::ScratchFolder dir("room-process");
  const DailyDate day = *DailyDate::Parse("2027-01-10");  // a Sunday: the week's hardest, seconds to make
  std::string error;
  auto job = RoomProcess::Spawn(QuindleExe(), day, SourcePath("assets"), dir / "daily", error);
  ASSERT_TRUE(job) << error;
  // Copied now, because the job is gone by the time the process is looked for.
  const pid_t pid = job->pid();
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 20; ++i) {
    // Twenty polls 10 ms apart, about 200 ms, must all find the helper at work; a room finished by
    // then would leave nothing to cancel.
    ASSERT_EQ(job->Poll(), DailyRoomJob::Status::Running);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Nothing waits between this and the checks, so destroying the job must both end the helper and
  // reap it: a zombie keeps its pid, and kill with signal 0 still succeeds on it.
  job.reset();
  EXPECT_NE(::kill(pid, 0), 0) << "the helper still runs";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(fs::exists(dir / "daily")) << "the cancelled room left files";
}

TEST(RoomProcessTest, AHelperThatCannotMakeTheRoomSaysWhy) {
  testsupport::ScratchFolder dir("room-process");
  const DailyDate day = *DailyDate::Parse("2027-01-04");
  std::string error;
  // A program that does not exist fails in Spawn itself, through `error`; the case below starts
  // well and fails later, through Poll and the job's own error().
  EXPECT_FALSE(RoomProcess::Spawn(dir / "no-such-game", day, SourcePath("assets"), dir / "daily", error));
  EXPECT_NE(error.find("cannot be started"), std::string::npos) << error;

  // An assets folder without palettes: the helper finds no room and says so.
  fs::create_directories(dir / "empty/materials");
  auto job = RoomProcess::Spawn(QuindleExe(), day, dir / "empty", dir / "daily", error);
  ASSERT_TRUE(job) << error;
  DailyRoomJob::Status status = DailyRoomJob::Status::Running;
  // Gives the helper at least 30 s (3000 sleeps of 10 ms) and stops early once the status changes.
  for (int i = 0; i < 3000 && status == DailyRoomJob::Status::Running; ++i) {
    status = job->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(status, DailyRoomJob::Status::Failed);
  EXPECT_NE(job->error().find("palette"), std::string::npos) << job->error();
  EXPECT_FALSE(fs::exists(dir / "daily"));
}
