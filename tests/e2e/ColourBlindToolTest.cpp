// tools/levelgen/colourblind.py: a picture as seen with each dichromacy,
// pixel for pixel through the simulation matrices; alpha and greys stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/E2eSupport.h"
#include "engine/render/gl/Png.h"

namespace {
namespace fs = std::filesystem;
}

TEST(ColourBlindTool, EachVisionMapsPixelsThroughItsMatrix) {
  const std::string dir = ::testing::TempDir() + "quindle_colourblind";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Red, white, a half-transparent green, black.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 255, 255, 255, 255, 0, 255, 0, 128, 0, 0, 0, 255};
  ASSERT_TRUE(engine::gl::WritePng(dir + "/in.png", 2, 2, rgba));
  struct Case {
    const char* vision;
    int red[3];  // what pure red becomes (the matrix's first column, back in sRGB)
  };
  for (const Case& c : {Case{"protanopia", {109, 95, 0}}, Case{"deuteranopia", {163, 144, 0}},
                        Case{"tritanopia", {255, 0, 15}}}) {
    SCOPED_TRACE(c.vision);
    const std::string out = dir + "/" + c.vision + ".png";
    ProcessResult r = RunProcess(SourcePath("tools/levelgen/colourblind.py"),
                                 {dir + "/in.png", "--vision", c.vision, "--out", out});
    ASSERT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0;
    std::vector<uint8_t> seen;
    ASSERT_TRUE(engine::gl::ReadPng(out, w, h, seen));
    ASSERT_EQ(w * h, 4);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[static_cast<size_t>(k)], c.red[k], 1) << k;
    for (int k = 4; k < 7; ++k) EXPECT_NEAR(seen[static_cast<size_t>(k)], 255, 1) << "white stays white";
    EXPECT_EQ(seen[11], 128) << "alpha stays";
    for (int k = 12; k < 15; ++k) EXPECT_EQ(seen[static_cast<size_t>(k)], 0) << "black stays black";
  }
  // Without --vision: one picture per vision beside the input.
  ProcessResult all = RunProcess(SourcePath("tools/levelgen/colourblind.py"), {dir + "/in.png"});
  EXPECT_EQ(all.status, 0) << all.output;
  for (const char* v : {"protanopia", "deuteranopia", "tritanopia"}) EXPECT_TRUE(fs::exists(dir + "/in." + v + ".png"));
  EXPECT_EQ(RunProcess(SourcePath("tools/levelgen/colourblind.py"), {dir + "/missing.png"}).status, 1);
  EXPECT_EQ(RunProcess(SourcePath("tools/levelgen/colourblind.py"), {dir + "/in.png", "--vision", "sepia"}).status, 2);
  fs::remove_all(dir);
}
