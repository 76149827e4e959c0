// The shipped tutorials: the solver proves each winnable (the third also has
// the dead end it teaches about), and autoplay plays each through its stages
// to the completion record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/E2eSupport.h"

namespace {

// Puts each shipped tutorial scene through two child processes in turn: the solver, whose output
// must call the scene solvable with the expected dead end count, then the headless game on
// autoplay, whose event trace and preferences file are checked. Both write into one scratch folder
// that the fixture creates before the test body and deletes after it. The table at the end
// supplies one row per scene.
struct TutorialCase {
  const char* scene;
  int stages;
  int deadEnds;
};

class ShippedTutorialTest : public ::testing::TestWithParam<TutorialCase> {
 protected:
  ShippedTutorialTest() {
    // Process id and scene name keep concurrent runs and the rows of the table apart; a leftover
    // folder under a reused id is cleared before use.
    dir = ::testing::TempDir() + "quindle_tutorials_" + std::to_string(getpid()) + "_" + GetParam().scene;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~ShippedTutorialTest() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

}  // namespace

TEST_P(ShippedTutorialTest, SolverProvesItAndAutoplayCompletesItsStages) {
  const TutorialCase& c = GetParam();
  ProcessResult solve = RunProcess(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve",
                                   {c.scene, "--quiet", "--out", dir + "/solution.json"});
  ASSERT_EQ(solve.status, 0) << solve.output;
  EXPECT_NE(solve.output.find(std::string("level ") + c.scene + ": solvable"), std::string::npos) << solve.output;
  EXPECT_NE(solve.output.find("dead ends: " + std::to_string(c.deadEnds)), std::string::npos) << solve.output;

  const std::string prefs = dir + "/prefs.json";
  ProcessResult play = RunProcess(QuindleExe(), {"--headless", "--scene", c.scene, "--autoplay", "--autoplay-levels",
                                                 "1", "--prefs", prefs, "--seconds", "120", "--trace-events"});
  ASSERT_EQ(play.status, 0) << play.output;
  EXPECT_NE(play.output.find(std::string("autoplay: scene ") + c.scene + " completed"), std::string::npos)
      << play.output;
  int solved = 0;
  // Counts lines, not matches, and needs the exact number: a stage reported twice fails just as a
  // missing one does.
  for (const std::string& line : play.Lines())
    if (line.find("event OnTutorialStageSolved(") != std::string::npos) ++solved;
  EXPECT_EQ(solved, c.stages) << play.output;
  std::ifstream in(prefs);
  std::stringstream stored;
  stored << in.rdbuf();
  // Looks for the key alone, not its value; a preferences file that was never written reads as
  // empty text and fails here.
  EXPECT_NE(stored.str().find(std::string("Quindle::1::TutorialCompleted::") + c.scene), std::string::npos)
      << stored.str();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTutorialTest,
                         ::testing::Values(TutorialCase{"Tutorial1", 2, 0}, TutorialCase{"Tutorial2", 2, 0},
                                           TutorialCase{"Tutorial3", 2, 2}),
                         [](const auto& info) { return std::string(info.param.scene); });
