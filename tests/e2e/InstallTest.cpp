// An installed game runs from anywhere: `cmake --install` into a fresh
// prefix, then the installed binary starts a level from another working
// folder, on the data it finds beside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/E2eSupport.h"

namespace fs = std::filesystem;

// Setup steps use ASSERT, since a later step means nothing without them, and all of them come
// before the working folder changes, so an early return can't leave the process elsewhere. The
// results of both runs are judged with EXPECT, so one failure doesn't hide the others.
TEST(Install, TheInstalledGamePlaysALevelFromElsewhere) {
  std::string pattern = (fs::temp_directory_path() / "quindle-install-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so from here pattern holds the real folder's path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path prefix = pattern;
  ProcessResult install =
      RunProcess("/usr/bin/env", {"cmake", "--install", QUINDLE_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.status, 0) << install.output;
  const fs::path exe = prefix / "bin" / "quindle";
  ASSERT_TRUE(fs::exists(exe));
  ASSERT_TRUE(fs::exists(prefix / "share" / "quindle" / "assets" / "scenes" / "Level1.json"));

  const fs::path elsewhere = prefix / "work";
  fs::create_directories(elsewhere);
  const fs::path before = fs::current_path();
  fs::current_path(elsewhere);
  ProcessResult run = RunProcess(exe.string(), {"--headless", "--scene", "Level1", "--trace-events", "--seconds", "4",
                                                "--prefs", (elsewhere / "prefs.json").string()});
  ProcessResult overridden = RunProcess(exe.string(), {"--headless", "--scene", "Level1", "--seconds", "0.1",
                                                       "--assets", (elsewhere / "nothing").string()});
  // Later tests in this process share the working folder, and this one lies inside the prefix
  // removed below.
  fs::current_path(before);
  EXPECT_EQ(run.status, 0) << run.output;
  // Compared as text: the game must print the prefix exactly as spelled here.
  EXPECT_NE(run.output.find("Assets: " + (prefix / "share" / "quindle" / "assets").string() + " (installed)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("event OnLevelInitializeDelayFinished"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[E]"), std::string::npos) << run.output;
  EXPECT_EQ(overridden.status, 2) << "an --assets folder that is not there is refused";
  // With an error_code, a failed cleanup doesn't throw and fail the test.
  std::error_code ec;
  fs::remove_all(prefix, ec);
}
