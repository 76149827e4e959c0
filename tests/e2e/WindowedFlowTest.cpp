// End to end in a real window: under Xvfb the game starts at its boot scene
// and tests/e2e/data/WindowedFlowRun.sh plays real X mouse and key events into
// it (xdotool): a tap skips the logo, a swipe and the arrow keys move the
// level select's focus, Play enters the level, the pause menu goes back to
// the menu, the settings switch sound and haptics off and reset the progress.
// The scene sequence comes from the trace, the progress from the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "support/TextFile.h"

namespace {

using testsupport::ReadText;

}  // namespace

TEST(WindowedFlow, BootSwipeKeysLevelMenuSettingsAndResetWithRealInput) {
  const std::string xvfb = OnPath("xvfb-run");
  if (xvfb.empty() || OnPath("xdotool").empty()) GTEST_SKIP() << "needs xvfb-run and xdotool (scripts/setup)";
  std::string pattern = ::testing::TempDir() + "quindle_windowed_flow_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern, prefs = dir + "/prefs.json", log = dir + "/run.log";
  // A player who has done the first tutorial and level 1 and last started level 2.
  std::ofstream(prefs) << R"({"Quindle::1::TutorialCompleted::Tutorial1": 1, "Quindle::1::LevelCompleted::Level1": 1,
                             "Quindle::1::LastLevelStarted": 1})";
  ProcessResult r = RunProcess(xvfb, {"-a", "-s", "-screen 0 800x1100x24", SourcePath("tests/e2e/data/WindowedFlowRun.sh"),
                                      QuindleExe(), prefs, log});
  const std::string output = ReadText(log);
  ASSERT_EQ(r.status, 0) << r.output << output;
  ASSERT_NE(output.find("windowed run: done"), std::string::npos) << output;

  std::string flow;
  std::regex load(R"(scene (\S+) loaded at)");
  for (std::sregex_iterator it(output.begin(), output.end(), load), end; it != end; ++it)
    flow += (flow.empty() ? "" : " > ") + (*it)[1].str();
  // Level 1 is entered through its tutorial; a focus that had not moved would
  // have entered level 2 instead.
  EXPECT_EQ(flow, "Boot > Menu > Tutorial1 > Menu") << output;
  EXPECT_NE(output.find("Animating in to level Level1"), std::string::npos) << output;
  EXPECT_EQ(output.find("[E]"), std::string::npos) << output;

  const nlohmann::json toggled = nlohmann::json::parse(ReadText(prefs + ".toggled"), nullptr, false);
  ASSERT_FALSE(toggled.is_discarded()) << ReadText(prefs + ".toggled");
  EXPECT_EQ(toggled.value("Quindle::1::AudioEnabled", -1), 0) << toggled.dump();
  EXPECT_EQ(toggled.value("Quindle::1::HapticEnabled", -1), 0) << toggled.dump();
  EXPECT_EQ(toggled.value("Quindle::1::LastLevelStarted", -1), 0) << toggled.dump();
  EXPECT_EQ(toggled.value("Quindle::1::LevelCompleted::Level1", -1), 1) << toggled.dump();
  // After the reset and the quit: nothing is kept.
  const nlohmann::json after = nlohmann::json::parse(ReadText(prefs), nullptr, false);
  ASSERT_FALSE(after.is_discarded());
  EXPECT_TRUE(after.empty()) << after.dump();
  std::filesystem::remove_all(dir);
}
