// The game around the levels as a headless player meets it: the scene flow
// from the boot scene read from the trace, progress kept in the preferences
// file across runs, and the menu's carousel in step with the level list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"

namespace fs = std::filesystem;

namespace {

struct Load {
  std::string scene;
  double at;
};

std::vector<Load> SceneLoads(const std::string& output) {
  std::vector<Load> out;
  std::regex line(R"(scene (\S+) loaded at ([0-9.]+))");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    out.push_back({(*it)[1].str(), std::stod((*it)[2].str())});
  return out;
}

std::string Flow(const std::vector<Load>& loads) {
  std::string s;
  for (const Load& l : loads) s += (s.empty() ? "" : " > ") + l.scene;
  return s;
}

class MenuFlowTest : public ::testing::Test {
 protected:
  MenuFlowTest() {
    dir = ::testing::TempDir() + "quindle_menuflow_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    prefs = dir + "/prefs.json";
  }
  ~MenuFlowTest() override { fs::remove_all(dir); }
  void Prefs(const nlohmann::json& j) { std::ofstream(prefs) << j.dump(); }
  nlohmann::json StoredPrefs() const {
    std::ifstream in(prefs);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str(), nullptr, false);
  }
  // A run from the start (no --scene) with these input events.
  ProcessResult Play(const nlohmann::json& events, double seconds) {
    const std::string script = dir + "/input.json";
    std::ofstream(script) << nlohmann::json{{"events", events}}.dump();
    return RunProcess(QuindleExe(), {"--headless", "--trace-events", "--prefs", prefs, "--input", script, "--seconds",
                                     std::to_string(seconds)});
  }
  std::string dir, prefs;
};

// At 540 x 960: the Play button's middle, and a point on the carousel.
const nlohmann::json kPlay = {{"x", 270}, {"y", 125}};

TEST_F(MenuFlowTest, BootOpensTheFirstTutorialForANewPlayerAndTheMenuOtherwise) {
  struct Case {
    const char* name;
    nlohmann::json prefs;
    nlohmann::json events;
    std::string flow;
    double nextAt;
  } cases[] = {
      {"new player, logo left to run", nlohmann::json::object(), nlohmann::json::array(), "Boot > Tutorial1", 8},
      {"tutorial done, logo left to run",
       {{"Quindle::1::TutorialCompleted::Tutorial1", 1}},
       nlohmann::json::array(),
       "Boot > Menu",
       8},
      {"tutorial done, a tap skips",
       {{"Quindle::1::TutorialCompleted::Tutorial1", 1}},
       {{{"t", 1.0}, {"mouse", "click"}, {"x", 270}, {"y", 480}}},
       "Boot > Menu",
       2},
      {"tutorial done, the space bar skips",
       {{"Quindle::1::TutorialCompleted::Tutorial1", 1}},
       {{{"t", 1.0}, {"key", "press"}, {"code", "Space"}}},
       "Boot > Menu",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs(c.prefs);
    ProcessResult r = Play(c.events, 9);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<Load> loads = SceneLoads(r.output);
    EXPECT_EQ(Flow(loads), c.flow) << r.output;
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].at, 0);
    EXPECT_NEAR(loads[1].at, c.nextAt, 0.05);
    EXPECT_EQ(r.output.find("[E]"), std::string::npos) << r.output;
  }
}

// The menu starts where the player left off, the Play button enters that
// level (through its tutorial when one is listed), and what was started is
// stored for the next run.
TEST_F(MenuFlowTest, TheMenuResumesAtTheLastLevelStarted) {
  struct Case {
    const char* name;
    nlohmann::json prefs;
    std::string entered;
    int started;
  } cases[] = {
      {"first visit: level 1, through its tutorial", {{"Quindle::1::TutorialCompleted::Tutorial1", 1}}, "Tutorial1", 0},
      // Tutorial2 comes before level 2 (tools/levelgen/levels/ORDER).
      {"level 2 started before and level 1 completed",
       {{"Quindle::1::TutorialCompleted::Tutorial1", 1},
        {"Quindle::1::LevelCompleted::Level1", 1},
        {"Quindle::1::LastLevelStarted", 1}},
       "Tutorial2",
       1},
      {"level 3 started but locked: back to level 2",
       {{"Quindle::1::TutorialCompleted::Tutorial1", 1},
        {"Quindle::1::LevelCompleted::Level1", 1},
        {"Quindle::1::LastLevelStarted", 2}},
       "Tutorial2",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs(c.prefs);
    // Skip the logo at 0.5 s; the menu takes taps 1 s after it opens (at 1.5 s).
    nlohmann::json events = {{{"t", 0.5}, {"mouse", "click"}, {"x", 270}, {"y", 480}},
                             {{"t", 3.0}, {"mouse", "click"}, {"x", kPlay["x"]}, {"y", kPlay["y"]}}};
    ProcessResult r = Play(events, 5.5);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Flow(SceneLoads(r.output)), "Boot > Menu > " + c.entered) << r.output;
    EXPECT_NE(r.output.find("Animating in to level Level" + std::to_string(c.started + 1)), std::string::npos);
    EXPECT_EQ(StoredPrefs().value("Quindle::1::LastLevelStarted", -9), c.started) << StoredPrefs().dump();
  }
}

// Seven fingers at once in the level select: the highest index is stored
// as the last level's and the menu reloads.
TEST_F(MenuFlowTest, SevenFingersStoreTheLastIndexAndReloadTheMenu) {
  Prefs({{"Quindle::1::TutorialCompleted::Tutorial1", 1}});
  nlohmann::json events = {{{"t", 0.5}, {"mouse", "click"}, {"x", 270}, {"y", 480}}};
  for (int id = 0; id < 7; ++id)
    events.push_back({{"t", 3.0}, {"touch", "down"}, {"id", id}, {"x", 60 + 60 * id}, {"y", 500}});
  for (int id = 0; id < 7; ++id) events.push_back({{"t", 3.2}, {"touch", "up"}, {"id", id}});
  ProcessResult r = Play(events, 4);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(Flow(SceneLoads(r.output)), "Boot > Menu > Menu") << r.output;
  nlohmann::json flow = nlohmann::json::parse(std::ifstream(SourcePath("assets/resources/GameFlow.json")));
  const int levels = static_cast<int>(flow["components"][0]["fields"]["levels"].size());
  EXPECT_EQ(StoredPrefs().value("Quindle::1::LevelCompletedMaxIndex", -9), levels - 1) << StoredPrefs().dump();
}

TEST(MenuCarousel, ItemsAndListAreCurrentWithTheLevelFiles) {
  ProcessResult r =
      RunProcess(std::string(QUINDLE_BINARY_DIR) + "/quindle-menu", {"--check", "--assets", SourcePath("assets")});
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
