// A fatal signal leaves a report beside the preferences store (version,
// scene, backtrace) and the process still ends by that signal; the next
// start says once where the report is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/E2eSupport.h"

namespace fs = std::filesystem;

// Runs the game headless three times against one preferences file in a fresh temporary folder,
// which is all that carries state from run to run. The first run is made to crash and must leave
// its report there, the second must name the report, and the third must stay silent, so the order
// of the runs matters.
TEST(CrashReport, ACrashIsReportedBesideTheStoreAndSaidOnceAtTheNextStart) {
  // mkdtemp overwrites the six X's in place, so this has to be a writable string, and it holds the
  // real folder name only after the call.
  std::string pattern = (fs::temp_directory_path() / "quindle-crash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string prefs = (dir / "prefs.json").string();
  ProcessResult crashed = RunProcess(
      QuindleExe(), {"--headless", "--scene", "Level1", "--seconds", "5", "--prefs", prefs, "--debug-crash-at", "1"});
  EXPECT_EQ(crashed.status, -1) << "the process ends by the signal, as it would have\n" << crashed.output;
  EXPECT_NE(crashed.output.find("crashed; report follows"), std::string::npos) << crashed.output;
  const fs::path report = dir / "quindle-crash.txt";
  ASSERT_TRUE(fs::exists(report)) << crashed.output;
  std::stringstream text;
  text << std::ifstream(report).rdbuf();
  // The version is joined into the literal at compile time, so test and game must be built with
  // the same QUINDLE_VERSION.
  EXPECT_NE(text.str().find("Quindle " QUINDLE_VERSION " crash report"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("signal: SIGSEGV"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("scene: Level1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("backtrace:\n"), std::string::npos) << text.str();

  ProcessResult next =
      RunProcess(QuindleExe(), {"--headless", "--scene", "Level1", "--seconds", "0.1", "--prefs", prefs});
  EXPECT_EQ(next.status, 0) << next.output;
  // The report is announced under its .seen.txt name, not the one the crash wrote.
  EXPECT_NE(next.output.find("The last run crashed; its report is in " + (dir / "quindle-crash.seen.txt").string()),
            std::string::npos)
      << next.output;
  ProcessResult third =
      RunProcess(QuindleExe(), {"--headless", "--scene", "Level1", "--seconds", "0.1", "--prefs", prefs});
  EXPECT_EQ(third.output.find("The last run crashed"), std::string::npos) << "said once";
  // With an error code, a failed clean-up does not throw and fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}
