// The shipped levels, as a player meets them: autoplay plays the game
// controller's whole list from the first level by the recorded solutions; the
// solver proves each level winnable with nothing removable from its start
// view, and finds what the figures table of docs/levels.md says; no level's
// pitch range takes the camera under its floor; every level's and tutorial's
// solution file passes through every state from which it can still be won.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

const json* Component(const json& object, const std::string& type) {
  if (object.contains("components"))
    for (const json& c : object["components"])
      if (c.value("type", "") == type) return &c;
  return nullptr;
}

// The levels the game controller lists, in play order, or the levels its
// tutorials lead to (its template, placed in the boot and menu scenes, holds
// the lists).
std::vector<std::string> Listed(const char* list = "levels", const char* key = "_Level") {
  std::vector<std::string> out;
  json flow = ReadJson(SourcePath("assets/resources/GameFlow.json"));
  if (flow.is_discarded()) return out;
  if (const json* gc = Component(flow, "GameController"))
    for (const json& l : (*gc)["fields"][list])
      out.push_back(std::string(list) == "levels" ? l["_Scene"]["m_SceneName"] : l[key]["m_SceneName"]);
  return out;
}

std::vector<std::string> ShippedLevels() { return Listed(); }

// The row of a level in the figures table of docs/levels.md, split at "|".
std::vector<std::string> FiguresRow(const std::string& level) {
  std::ifstream in(SourcePath("docs/levels.md"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| " + level + " |", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
      std::string cell = line.substr(at, bar - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    return cells;
  }
  return {};
}

}  // namespace

TEST(ShippedLevels, AutoplayPlaysTheWholeListFromTheFirstLevel) {
  const std::vector<std::string> levels = ShippedLevels();
  ASSERT_GE(levels.size(), 2u);
  // The tutorials before the second and later levels are played on the way.
  size_t scenes = levels.size();
  for (const std::string& next : Listed("tutorials")) scenes += next != levels.front();
  const std::string prefs = std::string(QUINDLE_BINARY_DIR) + "/tests/autoplay_shipped.prefs";
  std::remove(prefs.c_str());
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", levels.front(), "--autoplay", "--prefs", prefs,
                                              "--seconds", std::to_string(60 * levels.size()), "--log-level", "warning"});
  std::remove(prefs.c_str());
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("autoplay: scene " + levels.back() + " completed (" + std::to_string(scenes) + " levels)"),
            std::string::npos)
      << r.output;
}

// Beyond run 0 (played above), the next recorded runs of every level win in
// the game as well: the solver's model of a removal is the game's.
TEST(ShippedLevels, TheFirstRecordedRunsOfEveryLevelWinInTheGame) {
  const std::string prefs = std::string(QUINDLE_BINARY_DIR) + "/tests/autoplay_runs.prefs";
  for (const std::string& level : ShippedLevels()) {
    json solution = ReadJson(SourcePath("assets/resources/LevelSolutions/" + level + ".json"));
    ASSERT_FALSE(solution.is_discarded()) << level;
    const size_t runs = std::min<size_t>(solution["runs"].size(), 5);
    for (size_t run = 1; run < runs; ++run) {
      SCOPED_TRACE(level + " run " + std::to_string(run));
      std::remove(prefs.c_str());
      ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", level, "--autoplay", "--autoplay-levels", "1",
                                                  "--autoplay-run", std::to_string(run), "--prefs", prefs, "--seconds",
                                                  "120", "--log-level", "warning"});
      EXPECT_EQ(r.status, 0) << r.output;
      EXPECT_NE(r.output.find("autoplay: scene " + level + " completed"), std::string::npos) << r.output;
    }
  }
  std::remove(prefs.c_str());
}

TEST(ShippedLevels, EachLevelIsWinnableAndStartsWithNothingRemovable) {
  const std::string dir = ::testing::TempDir() + "quindle_shipped_levels";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& level : ShippedLevels()) {
    SCOPED_TRACE(level);
    const std::string report = dir + "/" + level + ".report.json";
    ProcessResult r = RunProcess(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve",
                                 {level, "--quiet", "--workers", "2", "--out", dir + "/" + level + ".json",
                                  "--report", report});
    EXPECT_EQ(r.status, 0) << r.output;
    json j = ReadJson(report);
    ASSERT_FALSE(j.is_discarded()) << r.output;
    EXPECT_TRUE(j["solvable"].get<bool>());
    EXPECT_FALSE(j["truncated"].get<bool>());
    EXPECT_TRUE(j["goneAtStart"].empty()) << j["goneAtStart"].dump();
    EXPECT_TRUE(j["startQuiet"].get<bool>()) << r.output;
    // The table in docs/levels.md says what the solver finds now.
    const std::vector<std::string> row = FiguresRow(level);
    ASSERT_GE(row.size(), 9u) << "no row for " << level << " in docs/levels.md: run tools/levelgen/figures.py";
    const std::string now = std::to_string(j["targets"].get<int>()) + " " + std::to_string(j["states"].get<int>()) +
                            " " + std::to_string(std::lround(j["winningRuns"].get<double>())) + " " +
                            std::to_string(std::lround(j["losingRuns"].get<double>()));
    EXPECT_EQ(row[2] + " " + row[3] + " " + row[4] + " " + row[5], now)
        << "docs/levels.md is behind the level (targets, states, winning and losing orders): run "
           "tools/levelgen/figures.py";
    EXPECT_TRUE(fs::exists(SourcePath("assets/resources/LevelSolutions/" + level + ".json")));
  }
  fs::remove_all(dir);
}

// The dead-end offer and the hints rest on it: a winnable state that no
// winning run passes would be offered a restart.
TEST(ShippedLevels, EverySolutionFileCoversEveryWinnableState) {
  std::vector<std::string> scenes = ShippedLevels();
  for (const std::string& t : Listed("tutorials", "_Tutorial")) scenes.push_back(t);
  ASSERT_GE(scenes.size(), 4u);
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    ProcessResult r = RunProcess(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve",
                                 {scene, "--check", "--quiet", "--workers", "2"});
    EXPECT_EQ(r.status, 0) << r.output;
    const size_t at = r.output.find("hint coverage: ");
    ASSERT_NE(at, std::string::npos) << r.output;
    int k = -1, n = -2;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "hint coverage: %d of %d winnable states", &k, &n), 2) << r.output;
    EXPECT_EQ(k, n);
    EXPECT_GT(n, 1);
    EXPECT_EQ(r.output.find("cannot tell every state apart"), std::string::npos) << r.output;
  }
}

// The colour assist has eight patterns: a level with more gameplay colours
// would give two of them one pattern (the game says so in the log).
TEST(ShippedLevels, EveryGameplayColourOfEveryLevelHasAPatternOfItsOwn) {
  const std::string dir = ::testing::TempDir() + "quindle_shipped_assist";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir + "/prefs.json") << R"({"Quindle::1::ColourAssist": 1})";
  std::vector<std::string> scenes = ShippedLevels();
  for (const std::string& t : Listed("tutorials", "_Tutorial")) scenes.push_back(t);
  for (const std::string& scene : scenes) {
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", scene, "--prefs", dir + "/prefs.json",
                                                "--seconds", "0.2", "--log-level", "warning"});
    EXPECT_EQ(r.status, 0) << scene << "\n" << r.output;
    EXPECT_EQ(r.output.find("ColourAssist:"), std::string::npos) << scene << "\n" << r.output;
  }
  fs::remove_all(dir);
}

TEST(ShippedLevels, TheLowestPitchKeepsTheCameraAboveTheFloor) {
  for (const std::string& level : ShippedLevels()) {
    SCOPED_TRACE(level);
    json scene = ReadJson(SourcePath("assets/scenes/" + level + ".json"));
    ASSERT_FALSE(scene.is_discarded());
    const json* orbit = nullptr;
    for (const json& o : scene["objects"])
      if (const json* c = Component(o, "CameraMouseOrbit")) orbit = c;
    ASSERT_NE(orbit, nullptr);
    const json& f = (*orbit)["fields"];
    ASSERT_TRUE(f.value("clampAngle", false));
    const double lowest = f["yMinLimit"].get<double>() * M_PI / 180;
    const double height = f["targetPosition"][1].get<double>() +
                          std::min(f["distanceHorizontal"].get<double>(), f["distanceVertical"].get<double>()) *
                              std::sin(lowest);
    // Clear of the floor (at 0) by more than the near clip plane.
    EXPECT_GT(height, 0.5);
  }
}

// The set keeps the rules of its curve (docs/levels.md, tools/levelgen/curve.py):
// the shipped table passes, and a table whose curve jumps back up does not.
TEST(ShippedLevels, TheSetKeepsTheRulesOfItsCurve) {
  ProcessResult shipped = RunProcess(SourcePath("tools/levelgen/curve.py"), {"--check"});
  EXPECT_EQ(shipped.status, 0) << shipped.output;

  std::ifstream in(SourcePath("docs/levels.md"));
  std::stringstream page;
  page << in.rdbuf();
  std::string text = page.str();
  // Level 10's chance that random play wins, 40 points above Level 9's.
  const std::vector<std::string> nine = FiguresRow("Level9"), ten = FiguresRow("Level10");
  ASSERT_GE(ten.size(), 10u);
  const std::string from = "| Level10 |", cell = " " + ten[9] + " |";
  const size_t row = text.find(from);
  ASSERT_NE(row, std::string::npos);
  const size_t at = text.find(cell, text.find(" " + ten[8] + " |", row));
  const int raised = std::stoi(nine[9]) + 40;
  text.replace(at, cell.size(), " " + std::to_string(raised) + "% |");
  const std::string copy = ::testing::TempDir() + "quindle_curve_levels.md";
  std::ofstream(copy) << text;
  ProcessResult rising = RunProcess(SourcePath("tools/levelgen/curve.py"), {"--check", "--doc", copy});
  std::remove(copy.c_str());
  EXPECT_EQ(rising.status, 1) << rising.output;
  EXPECT_NE(rising.output.find("Level10: random play wins " + std::to_string(raised) + "%, up 40 points from Level9"),
            std::string::npos)
      << rising.output;
}
