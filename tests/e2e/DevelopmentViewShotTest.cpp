// The development view as the game draws it: in the TestRoom's frame with
// --debug-draw there are squares in the colours of what the targets' rays met
// (the red box sees its own colour at one corner, the green box sees the red
// wall), and none without the option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "e2e/E2eSupport.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"
#include "game/devtools/DevelopmentView.h"
#include "support/ScratchFolder.h"

using namespace engine;
using Seen = BlendCheck::Outcome;

namespace {

class DevelopmentViewShot : public testgl::GlTest {
 protected:
  // Pixels of each outcome's colour above the legend (the lower third).
  std::map<Seen, int> ColourCounts(bool debugDraw) {
    const testsupport::ScratchFolder dir("quindle-devview-shot");
    const std::string png = dir / "shot.png";
    std::vector<std::string> args = {"--headless", "--scene", "TestRoom", "--window",        "270x480",
                                     "--at",       "3",       "--prefs",  dir / "prefs.json"};
    args.push_back("--screenshot");
    args.push_back(png);
    if (debugDraw) args.push_back("--debug-draw");
    const ProcessResult r = RunProcess(QuindleExe(), args);
    EXPECT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(gl::ReadPng(png, w, h, rgba, &error)) << error;
    std::map<Seen, int> counts;
    for (int y = 0; y < h * 2 / 3; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        for (Seen o : {Seen::Match, Seen::Mismatch, Seen::Occluded, Seen::NoHit, Seen::OwnPart}) {
          const Color32 c = DevelopmentView::ColorOf(o).ToColor32();
          if (std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2) ++counts[o];
        }
      }
    return counts;
  }
};

}  // namespace

TEST_F(DevelopmentViewShot, SquaresInTheColoursOfWhatTheRaysMetOnlyWithTheOption) {
  if (IsSkipped()) return;
  std::map<Seen, int> plain = ColourCounts(false);
  for (const auto& [o, n] : plain) EXPECT_EQ(n, 0) << DevelopmentView::LabelOf(o);
  std::map<Seen, int> shown = ColourCounts(true);
  // Squares of 5 x 5 pixels on this 480-pixel-high screen: a match or two,
  // several mismatches, and nothing the room cannot produce.
  EXPECT_GE(shown[Seen::Match], 9);
  EXPECT_GE(shown[Seen::Mismatch], 4 * 9);
  EXPECT_EQ(shown[Seen::NoHit], 0);
  EXPECT_EQ(shown[Seen::OwnPart], 0);
}
