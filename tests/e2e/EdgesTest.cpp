// The game's own screenshots: edges are anti-aliased at the quality levels
// that promise it (four samples per pixel on High, the edge filter on
// Medium) and hard on Low.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/E2eSupport.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"

namespace {

// Pixels that lie between their two neighbours across an edge, clearly
// apart from both (in brightness, across or along the picture): the blends
// of anti-aliasing. A hard stair step has none (each of its pixels is one
// side's colour), and the sky's gentle gradient changes by too little; the
// HUD's text brings some at every level, hence the factor of two.
int EdgeBlends(const std::vector<uint8_t>& rgba, int w, int h) {
  auto lum = [&](int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
  };
  constexpr int kApart = 10;
  int blends = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const int c = lum(x, y);
      auto between = [&](int a, int b) {
        return std::min(a, b) + kApart < c && c + kApart < std::max(a, b);
      };
      if (between(lum(x - 1, y), lum(x + 1, y)) || between(lum(x, y - 1), lum(x, y + 1))) ++blends;
    }
  return blends;
}

class EdgesTest : public testgl::GlTest {
 protected:
  int Shot(const std::string& quality) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quindle_edges_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string png = (dir / (quality + ".png")).string();
    // At 5 s: the level's title card (the first four seconds, its words
    // anti-aliased at every level) has gone.
    const ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Level1", "--window", "180x320",
                                                      "--quality", quality, "--screenshot", png, "--at", "5",
                                                      "--prefs", (dir / "prefs.json").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(engine::gl::ReadPng(png, w, h, rgba, &error)) << error;
    fs::remove_all(dir);
    return rgba.empty() ? 0 : EdgeBlends(rgba, w, h);
  }
};

}  // namespace

TEST_F(EdgesTest, EdgesAreSmoothOnHighAndMediumAndHardOnLow) {
  const int high = Shot("high");
  const int medium = Shot("medium");
  const int low = Shot("low");
  EXPECT_GT(high, 2 * low) << "four samples per pixel blend the edges (" << high << " vs " << low << ")";
  EXPECT_GT(medium, 2 * low) << "the edge filter blends them (" << medium << " vs " << low << ")";
}
