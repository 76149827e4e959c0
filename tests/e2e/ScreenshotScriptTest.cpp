// The screenshot option plays an input script as the headless run does: the
// screen the script sets at its start wins over the window's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/E2eSupport.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

class ScreenshotScript : public testgl::GlTest {
 protected:
  void SetUp() override {
    testgl::GlTest::SetUp();
    if (IsSkipped()) return;
    std::string pattern = (fs::temp_directory_path() / "quindle-shot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // The TestRoom at 1.5 s after a horizontal drag, on the screen `screen`
  // (a JSON object) that the script sets at time 0.
  std::vector<uint8_t> Shot(const std::string& screen, int& w, int& h) {
    const std::string name = "s" + std::to_string(shots_++);
    const fs::path script = dir_ / (name + ".json"), png = dir_ / (name + ".png");
    std::ofstream(script) << R"({"events": [{"t": 0, "screen": )" << screen
                          << R"(}, {"t": 0.3, "drag": "touch", "from": [20, 80], "to": [70, 80], "duration": 0.5}]})";
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "TestRoom", "--window", "90x160", "--input",
                                                script.string(), "--screenshot", png.string(), "--at", "1.5", "--prefs",
                                                (dir_ / "prefs.json").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(gl::ReadPng(png.string(), w, h, rgba, &error)) << error;
    return rgba;
  }

  fs::path dir_;
  int shots_ = 0;
};

TEST_F(ScreenshotScript, TheScriptsScreenWinsOverTheWindows) {
  int w = 0, h = 0;
  // The same drag turns the camera less on a screen of more dots per inch;
  // with the window's dpi in place of the script's both pictures were one.
  const auto lowDpi = Shot(R"({"dpi": 60})", w, h);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 160);
  const auto highDpi = Shot(R"({"dpi": 600})", w, h);
  EXPECT_NE(lowDpi, highDpi);
  EXPECT_EQ(Shot(R"({"dpi": 60})", w, h), lowDpi);
  // A script's own size is the picture's size.
  Shot(R"({"width": 120, "height": 200})", w, h);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 200);
}

}  // namespace

// A script that names no dpi plays the same headless and with --screenshot,
// on one screen of the window's default dpi (96): the same blocks go at the
// same moments. The screenshot run used to take the virtual display's dpi
// and the headless one none at all, so one drag turned the camera by two
// different angles.
TEST_F(ScreenshotScript, WithoutADpiHeadlessAndScreenshotRunsPlayAlike) {
  const std::string script = SourcePath("tests/e2e/data/TestRoomSolve.json");
  auto removals = [](const ProcessResult& r) {
    std::vector<std::string> out;
    for (const std::string& line : r.Lines())
      if (line.find("event OnRemovalTargetRemoveTriggered(") != std::string::npos) out.push_back(line);
    return out;
  };
  const ProcessResult headless = RunProcess(QuindleExe(), {"--headless", "--scene", "TestRoom", "--input", script,
                                                           "--trace-events", "--seconds", "12", "--prefs",
                                                           (dir_ / "a.json").string()});
  ASSERT_EQ(headless.status, 0) << headless.output;
  const ProcessResult shot = RunProcess(
      QuindleExe(), {"--headless", "--scene", "TestRoom", "--input", script, "--trace-events", "--screenshot",
                     (dir_ / "b.png").string(), "--at", "12", "--prefs", (dir_ / "b.json").string()});
  ASSERT_EQ(shot.status, 0) << shot.output;
  EXPECT_EQ(removals(headless).size(), 3u) << headless.output;
  EXPECT_EQ(removals(shot), removals(headless)) << shot.output;
}
