// The boot scene, the level select (focused, locked, the swipe instruction),
// the settings and the credits as the player sees them, at a phone's portrait
// size and in a landscape window. Each picture is rendered by the game from
// an input script and compared with the one kept in docs/images (looked at
// when it was made). QUINDLE_UPDATE_SCREENSHOTS=1 writes them there instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"

namespace fs = std::filesystem;
using namespace engine;
using nlohmann::json;

namespace {

struct Screen {
  const char* suffix;
  int w, h;
  float scale;  // the canvas scale: min(w / 1080, h / 1920)
};
const Screen kScreens[] = {{"", 540, 960, 0.5f}, {"-landscape", 1280, 720, 0.375f}};

// A screen point from canvas units measured from an anchor of the screen.
json At(const Screen& s, float ax, float ay, float x, float y) {
  return {{"x", ax * s.w + x * s.scale}, {"y", ay * s.h + y * s.scale}};
}
json Click(float t, const json& at) { return {{"t", t}, {"mouse", "click"}, {"x", at["x"]}, {"y", at["y"]}}; }

struct Shot {
  const char* name;
  const char* scene;
  float at;
  json prefs;
  std::function<json(const Screen&)> events;
};

class MenuScreenshots : public testgl::GlTest {
 protected:
  void SetUp() override {
    testgl::GlTest::SetUp();
    if (IsSkipped()) return;
    std::string pattern = (fs::temp_directory_path() / "quindle-menushot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

const json kDone = {{"Quindle::1::TutorialCompleted::Tutorial1", 1}};

TEST_F(MenuScreenshots, MatchTheKeptPictures) {
  const Shot shots[] = {
      {"boot", "Boot", 2.5f, json::object(), [](const Screen&) { return json::array(); }},
      {"menu", "Menu", 3, kDone, [](const Screen&) { return json::array(); }},
      {"menu-locked", "Menu", 4.5f, kDone, [](const Screen&) { return json::array({{{"t", 1.5}, {"key", "press"}, {"code", "Right"}}}); }},
      {"menu-swipe", "Menu", 4.8f, {{"Quindle::1::LevelCompletedMaxIndex", 0}}, [](const Screen&) { return json::array(); }},
      {"settings", "Menu", 2.6f, kDone, [](const Screen& s) { return json::array({Click(1.5f, At(s, 0, 1, 110, -110))}); }},
      {"credits", "Menu", 3.6f, kDone,
       [](const Screen& s) { return json::array({Click(1.5f, At(s, 0, 1, 110, -110)), Click(2.4f, At(s, 0.5f, 0.5f, 0, -220))}); }},
  };
  const bool update = std::getenv("QUINDLE_UPDATE_SCREENSHOTS") != nullptr;
  for (const Screen& screen : kScreens)
    for (const Shot& shot : shots) {
      const std::string name = std::string(shot.name) + screen.suffix;
      SCOPED_TRACE(name);
      const fs::path script = dir_ / (name + ".json"), prefs = dir_ / (name + ".prefs.json"), png = dir_ / (name + ".png");
      std::ofstream(script) << json{{"events", shot.events(screen)}}.dump();
      std::ofstream(prefs) << shot.prefs.dump();
      ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", shot.scene, "--window",
                                                  std::to_string(screen.w) + "x" + std::to_string(screen.h), "--input",
                                                  script.string(), "--prefs", prefs.string(), "--screenshot",
                                                  png.string(), "--at", std::to_string(shot.at)});
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_EQ(r.output.find("[E]"), std::string::npos) << r.output;
      const std::string kept = SourcePath("docs/images/" + name + ".png");
      if (update) {
        fs::copy_file(png, kept, fs::copy_options::overwrite_existing);
        continue;
      }
      int w = 0, h = 0, kw = 0, kh = 0;
      std::vector<uint8_t> now, before;
      std::string error;
      ASSERT_TRUE(gl::ReadPng(png.string(), w, h, now, &error)) << error;
      ASSERT_TRUE(gl::ReadPng(kept, kw, kh, before, &error)) << error << " (QUINDLE_UPDATE_SCREENSHOTS=1 makes it)";
      ASSERT_EQ(w, kw);
      ASSERT_EQ(h, kh);
      // Rasterisers differ in the last bit of an edge: count the pixels that
      // really moved.
      size_t moved = 0;
      for (size_t i = 0; i + 3 < now.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(now[i + c]) - int(before[i + c])));
        if (d > 48) ++moved;
      }
      EXPECT_LT(static_cast<double>(moved) / (w * h), 0.01) << moved << " pixels differ from " << kept;
    }
}

}  // namespace
