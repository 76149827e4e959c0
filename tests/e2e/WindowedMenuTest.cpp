// End to end in a real window: under Xvfb, the game runs Tutorial1 and
// tests/e2e/data/WindowedMenuRun.sh plays real X mouse and key events into
// it (xdotool): Escape opens the pause menu, its hint button hints the first
// move of the recorded run, the pause button and restart reload the level,
// and the menu button opens the menu scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "e2e/E2eSupport.h"

namespace {

// Index of the first line at or after `from` that contains `text`; -1 if none.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
  return -1;
}

}  // namespace

TEST(WindowedMenu, PauseHintRestartAndExitWithRealInput) {
  const std::string xvfb = OnPath("xvfb-run");
  if (xvfb.empty() || OnPath("xdotool").empty()) GTEST_SKIP() << "needs xvfb-run and xdotool (scripts/setup)";
  // A folder of its own: other runs of the suite may share the machine.
  std::string pattern = ::testing::TempDir() + "quindle_windowed_menu_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const std::string log = dir + "/run.log";
  ProcessResult r = RunProcess(xvfb, {"-a", "-s", "-screen 0 800x1100x24", SourcePath("tests/e2e/data/WindowedMenuRun.sh"),
                                            QuindleExe(), dir + "/prefs.json", log});
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  ProcessResult game;
  game.output = text.str();
  const std::vector<std::string> lines = game.Lines();
  ASSERT_EQ(r.status, 0) << r.output << game.output;
  ASSERT_NE(Find(lines, "windowed run: done"), -1) << game.output;

  const int started = Find(lines, "event OnLevelInitializeDelayFinished");
  const int hint = Find(lines, "event OnHintProvided(", started);
  ASSERT_NE(started, -1) << game.output;
  ASSERT_NE(hint, -1) << game.output;
  // Run 0 of Tutorial1's recording starts with Ember.
  EXPECT_NE(lines[static_cast<size_t>(hint)].find("OnHintProvided(Ember)"), std::string::npos) << game.output;
  const int restart = Find(lines, "event OnLevelRestartTriggered", hint);
  ASSERT_NE(restart, -1) << game.output;
  const int reloaded = Find(lines, "Loaded solution file from LevelSolutions/Tutorial1", restart);
  const int restarted = Find(lines, "event OnLevelInitializeDelayFinished", restart);
  EXPECT_NE(reloaded, -1) << game.output;
  ASSERT_NE(restarted, -1) << game.output;
  const int exit = Find(lines, "event OnLevelExitManuallyTriggered", restarted);
  ASSERT_NE(exit, -1) << game.output;
  EXPECT_NE(Find(lines, "scene Menu loaded at", exit), -1) << game.output;
  EXPECT_EQ(Find(lines, "SceneManager: no scene named", exit), -1) << game.output;
  std::filesystem::remove_all(dir);
}

// Tutorial3's lesson, played by a scripted drag (the script sets the screen's
// dpi, which the drag gain follows): Lantern onto the north wall leaves Tide
// (in its alcove against the east wall) no way, so the hint button offers the
// restart instead of a hint, and the offer's button restarts the level.
TEST(WindowedMenu, AWrongMoveOffersTheRestartInsteadOfAHint) {
  std::string pattern = ::testing::TempDir() + "quindle_wrong_move_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Tutorial3", "--prefs", dir + "/prefs.json",
                                              "--input", SourcePath("tests/e2e/data/Tutorial3WrongMove.json"),
                                              "--trace-events", "--seconds", "12.5"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = r.Lines();
  const int wrong = Find(lines, "event OnRemovalTargetRemoveTriggered(Lantern, receivers [NorthWall])");
  ASSERT_NE(wrong, -1) << r.output;
  // Offered by itself once the colours have settled, and again on the bulb.
  const int offered = Find(lines, "restart offered at", wrong);
  ASSERT_NE(offered, -1) << r.output;
  const std::string& line = lines[static_cast<size_t>(offered)];
  EXPECT_GT(std::atof(line.c_str() + line.rfind(" at ") + 4), TraceTime(lines[static_cast<size_t>(wrong)]) + 1.5) << line;
  const int offer = Find(lines, "The level cannot be finished from here: offering a restart.", offered);
  ASSERT_NE(offer, -1) << r.output;
  EXPECT_EQ(Find(lines, "event OnHintProvided", wrong), -1) << r.output;
  const int restart = Find(lines, "event OnLevelRestartTriggered", offer);
  ASSERT_NE(restart, -1) << r.output;
  EXPECT_NE(Find(lines, "Loaded solution file from LevelSolutions/Tutorial3", restart), -1) << r.output;
  std::filesystem::remove_all(dir);
}

// Two hints in Level3's first state: the first turns the camera short of the
// recorded view (the hinted target stays), the second all the way, and the
// target goes without a drag.
TEST(WindowedMenu, TheFirstHintTurnsPartOfTheWayAndTheSecondAllTheWay) {
  std::string pattern = ::testing::TempDir() + "quindle_hint_turn_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/hints.json") << R"([{"t": 3.5, "mouse": "click", "x": 485, "y": 905},
                                            {"t": 8, "mouse": "click", "x": 485, "y": 905}])";
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Level3", "--prefs", dir + "/prefs.json",
                                              "--input", dir + "/hints.json", "--trace-events", "--seconds", "12"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = r.Lines();
  const int first = Find(lines, "event OnHintProvided(");
  ASSERT_NE(first, -1) << r.output;
  const std::string& hinted = lines[static_cast<size_t>(first)];
  const std::string name = hinted.substr(hinted.find('(') + 1, hinted.find(')') - hinted.find('(') - 1);
  const int part = Find(lines, "Hint turn: to yaw", first);
  ASSERT_NE(part, -1) << r.output;
  EXPECT_NE(lines[static_cast<size_t>(part)].find("degrees short of"), std::string::npos);
  const int second = Find(lines, "event OnHintProvided(" + name + ")", part);
  ASSERT_NE(second, -1) << r.output;
  EXPECT_EQ(Find(lines, "event OnRemovalTargetRemoveTriggered(" + name, first), Find(lines, "event OnRemovalTargetRemoveTriggered(" + name, second))
      << "the first turn removed the target: " << r.output;
  ASSERT_NE(Find(lines, "Hint turn: all the way", second), -1) << r.output;
  const int removed = Find(lines, "event OnRemovalTargetRemoveTriggered(" + name, second);
  ASSERT_NE(removed, -1) << r.output;
  EXPECT_LT(TraceTime(lines[static_cast<size_t>(removed)]), TraceTime(lines[static_cast<size_t>(second)]) + 3) << r.output;
  std::filesystem::remove_all(dir);
}

// The hint button while Level4's opening quote shows: no hint event, the
// camera turns to the quote's solving view and the quote registers its solve.
TEST(WindowedMenu, TheHintDuringAQuoteSolvesItsView) {
  std::string pattern = ::testing::TempDir() + "quindle_quote_hint_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  std::ofstream(dir + "/hint.json") << R"([{"t": 3.2, "mouse": "click", "x": 485, "y": 905}])";
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Level4", "--prefs", dir + "/prefs.json",
                                              "--input", dir + "/hint.json", "--trace-events", "--seconds", "7"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = r.Lines();
  const int asked = Find(lines, "Hint requested manually.");
  ASSERT_NE(asked, -1) << r.output;
  const int solved = Find(lines, "event OnQuoteSolveRegistered", asked);
  ASSERT_NE(solved, -1) << r.output;
  EXPECT_LT(TraceTime(lines[static_cast<size_t>(solved)]), 5.5) << r.output;
  EXPECT_EQ(Find(lines, "event OnHintProvided"), -1) << r.output;
  std::filesystem::remove_all(dir);
}

// F11 and F11 again, on an X server with no window manager (where the full
// screen request is never carried out) and with one (where it is): after each
// step the game lays out for the size the window really has.
TEST(WindowedMenu, FullScreenAndBackLayOutForTheWindowsRealSize) {
  const std::string xvfb = OnPath("xvfb-run");
  if (xvfb.empty() || OnPath("xdotool").empty()) GTEST_SKIP() << "needs xvfb-run and xdotool (scripts/setup)";
  for (const std::string wm : {"", "openbox"}) {
    SCOPED_TRACE(wm.empty() ? "no window manager" : wm);
    if (!wm.empty() && OnPath(wm).empty()) {
      ADD_FAILURE() << wm << " is not installed (scripts/setup installs it)";
      continue;
    }
    std::string pattern = ::testing::TempDir() + "quindle_fullscreen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern, log = dir + "/game.log";
    std::ofstream(dir + "/prefs.json") << R"({"Quindle::1::TutorialCompleted::Tutorial1": 1})";
    std::vector<std::string> args = {"-a", "-s", "-screen 0 800x1100x24", SourcePath("tests/e2e/data/FullScreenRun.sh"),
                                     QuindleExe(), dir + "/prefs.json", log};
    if (!wm.empty()) args.push_back(wm);
    ProcessResult r = RunProcess(xvfb, args);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    ProcessResult game;
    game.output = text.str();
    ASSERT_EQ(r.status, 0) << r.output << game.output;
    ASSERT_NE(Find(game.Lines(), "windowed run: done"), -1) << game.output;

    // The layout size: the window's at opening, then each resize's.
    std::string laidOut;
    std::vector<std::string> steps;
    for (const std::string& line : game.Lines()) {
      std::smatch m;
      if (std::regex_search(line, m, std::regex(R"(Window: (?:resized to )?(\d+x\d+) pixels)"))) laidOut = m[1];
      if (line.rfind("geometry ", 0) == 0) {
        steps.push_back(line.substr(9));
        EXPECT_EQ(laidOut, line.substr(9)) << "step " << steps.size() << "\n" << game.output;
      }
    }
    ASSERT_EQ(steps.size(), 3u) << game.output;
    EXPECT_EQ(steps[0], "540x960");
    EXPECT_EQ(steps[2], "540x960") << "back from full screen";
    if (!wm.empty()) EXPECT_EQ(steps[1], "800x1100") << "the window manager made it full screen";
    std::filesystem::remove_all(dir);
  }
}
