// The headless runner end to end: it plays the test room from an input
// script, and the event trace shows the three removals in order and the
// level's completion with its animation-finished event 4 seconds later.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/E2eSupport.h"

namespace {

struct TraceEvent {
  std::string name, payload;
  double time;
};

std::vector<TraceEvent> TracedEvents(const ProcessResult& r) {
  std::vector<TraceEvent> out;
  for (const std::string& line : r.Lines()) {
    double t = TraceTime(line);
    if (t < 0) continue;
    auto start = line.find("event ") + 6;
    auto paren = line.find('(', start);
    out.push_back({line.substr(start, paren - start), line.substr(paren + 1, line.rfind(") at ") - paren - 1), t});
  }
  return out;
}

}  // namespace

TEST(HeadlessRunner, SolvesTheTestRoomFromAnInputScript) {
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "TestRoom", "--seconds", "17", "--trace-events",
                                              "--input", SourcePath("tests/e2e/data/TestRoomSolve.json")});
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> removed;
  double completed = -1, finished = -1, started = -1;
  for (const TraceEvent& e : TracedEvents(r)) {
    if (e.name == "OnRemovalTargetRemoveTriggered") removed.push_back(e.payload.substr(0, e.payload.find(',')));
    if (e.name == "OnLevelInitializeDelayFinished") started = e.time;
    if (e.name == "OnLevelCompleteRegistered") completed = e.time;
    if (e.name == "OnLevelCompleteAnimationFinished") finished = e.time;
  }
  // Blue first (terminal, against the teal wall), then red against the coral
  // wall, whose removal turns both north panels green for the green box.
  EXPECT_EQ(removed, (std::vector<std::string>{"BlueBox", "RedBox", "GreenBox"})) << r.output;
  EXPECT_NEAR(started, 2.5 + 1.0 / 60, 1e-3);
  ASSERT_GT(completed, 0) << r.output;
  EXPECT_NEAR(finished - completed, 4.0, 1e-3);
  EXPECT_EQ(r.output.find("LevelFailed"), std::string::npos) << r.output;
}

TEST(HeadlessRunner, ExitStatusesForBadArgumentsAndMissingScenes) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--headless", "--fps"}, 2, "--fps needs a value"},
      {{"--headless", "--fps", "zero"}, 2, "--fps takes a number"},
      {{"--headless", "--frobnicate"}, 2, "unknown option \"--frobnicate\""},
      {{"--headless", "--scene", "NoSuchScene"}, 1, "there is no scene named \"NoSuchScene\""},
      {{"--headless", "--scene-file", "/nonexistent/x.json"}, 1, "does not exist"},
      {{"--help"}, 0, "--trace-events"},
      {{"--help"}, 0, "--seed N"},
      // Numbers that would make a run endless or flood the log.
      {{"--headless", "--seconds", "nan"}, 2, "--seconds takes a number of seconds from 0 to 1000000, not \"nan\""},
      {{"--headless", "--seconds", "inf"}, 2, "--seconds takes"},
      {{"--headless", "--seconds", "1e300"}, 2, "--seconds takes"},
      {{"--headless", "--fps", "nan"}, 2, "--fps takes a number of frames per second from 1 to 1000"},
      {{"--headless", "--fps", "0.5"}, 2, "--fps takes"},
      {{"--headless", "--seed", "-1"}, 2, "--seed takes"},
      // An empty text would silently mean the player's store or the first level.
      {{"--headless", "--prefs", ""}, 2, "--prefs needs a value, not an empty text"},
      {{"--headless", "--scene", ""}, 2, "--scene needs a value, not an empty text"},
      // Folders are named as folders, not as malformed JSON.
      {{"--headless", "--scene-file", QUINDLE_SOURCE_DIR}, 1, " is a folder, not a file"},
      {{"--headless", "--scene", "TestRoom", "--input", QUINDLE_SOURCE_DIR}, 2, "the input script " QUINDLE_SOURCE_DIR " is a folder"},
      {{"--headless", "--scene", "TestRoom", "--autoplay", "--solution", "/nonexistent/s.json"}, 1,
       "the solution file /nonexistent/s.json does not exist"},
      // Stopped by --seconds is not a failed move.
      {{"--headless", "--scene", "TestRoom", "--autoplay", "--seconds", "1"}, 5,
       "autoplay: stopped by --seconds before the level completed"},
      {{"--headless", "--scene", "TestRoom", "--seconds", "0.5"}, 0, ""},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess(QuindleExe(), c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}
// Under the fixed step a run is a function of its arguments: two runs of one
// script give the same log and trace, byte for byte (the hint graph built on
// a worker thread once reached the main thread at a frame that depended on
// the machine's timing, and removals before it logged "Current solution node
// is null.").
TEST(HeadlessRunner, RunsRepeatByteForByte) {
  const std::string prefs = std::string(QUINDLE_BINARY_DIR) + "/tests/repeat.prefs";
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--scene", "TestRoom", "--seconds", "17", "--trace-events", "--input",
       SourcePath("tests/e2e/data/TestRoomSolve.json")},
      {"--headless", "--scene", "Level1", "--autoplay", "--trace-events", "--seconds", "30"},
  };
  for (std::vector<std::string> args : runs) {
    args.insert(args.end(), {"--prefs", prefs});
    SCOPED_TRACE(args[2]);
    std::vector<ProcessResult> results;
    for (int i = 0; i < 3; ++i) {
      std::remove(prefs.c_str());
      results.push_back(RunProcess(QuindleExe(), args));
    }
    const std::string& first = results[0].output;
    ASSERT_NE(first.find("event OnRemovalTargetRemoveTriggered("), std::string::npos) << first;
    for (const ProcessResult& r : results) {
      EXPECT_EQ(r.status, results[0].status);
      EXPECT_EQ(r.output, first);
    }
    EXPECT_EQ(first.find("Current solution node is null."), std::string::npos) << first;
  }
  std::remove(prefs.c_str());
}
