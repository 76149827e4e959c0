// The daily room end to end: `quindle --scene Daily --date D --autoplay`
// makes the day's room in the player's data folder, plays it by its own
// recorded runs and stores the day's completion; a second run keeps the room
// it made; hard days open with a quote, which autoplay solves first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/E2eSupport.h"
#include "support/ScratchFolder.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadText;

}  // namespace

TEST(DailyRoomTest, AutoplayCompletesThreeDaysRoomsMadeOnTheDevice) {
  testsupport::ScratchFolder dir("daily-room");
  const std::string prefs = dir / "data/prefs.json";
  // A Monday (gentle), a Saturday (quote) and a Sunday (hardest of the week).
  for (const char* date : {"2027-01-04", "2027-01-09", "2027-01-10"}) {
    SCOPED_TRACE(date);
    const std::string scene = dir / ("data/daily/Daily-" + std::string(date) + ".json");
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Daily", "--date", date, "--autoplay",
                                                "--prefs", prefs, "--seconds", "200"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Daily room: making the room of " + std::string(date)), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("autoplay: scene Daily-" + std::string(date) + " completed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Loaded solution file from " + dir / ("data/daily/Daily-" + std::string(date))),
              std::string::npos)
        << "the hints take the room's own runs";
    EXPECT_NE(ReadText(prefs).find("\"Quindle::1::LevelCompleted::Daily-" + std::string(date) + "\": 1"), std::string::npos);
    const bool quote = ReadText(scene).find("\"QuoteInstance\"") != std::string::npos;
    EXPECT_EQ(quote, std::string(date) != "2027-01-04") << "a quote on the hard days only";
  }
  // Played again: the kept room, not a new one.
  const std::string scene = dir / "data/daily/Daily-2027-01-04.json";
  const std::string before = ReadText(scene);
  ProcessResult again = RunProcess(QuindleExe(), {"--headless", "--scene", "Daily", "--date", "2027-01-04", "--autoplay",
                                                  "--prefs", prefs, "--seconds", "200"});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output.find("Daily room: making"), std::string::npos) << again.output;
  EXPECT_EQ(ReadText(scene), before);
}

TEST(DailyRoomTest, ADateIsCheckedAndBelongsToTheDailyScene) {
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  const Bad cases[] = {
      {{"--headless", "--scene", "Daily", "--date", "2027-02-29"}, "--date takes a real day written YYYY-MM-DD"},
      {{"--headless", "--scene", "Daily", "--date", "5 Jan"}, "not \"5 Jan\""},
      {{"--headless", "--scene", "Level1", "--date", "2027-01-05"}, "--date goes with --scene Daily"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.says);
    ProcessResult r = RunProcess(QuindleExe(), c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}
