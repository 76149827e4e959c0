// A level that opens with a quote, played by the real game: the quote's
// moments come in order and on time in the event trace, the targets are
// counted only after the room has assembled, and the scrambled start and the
// solved view look as they should (a jumble; the lines flat and in line).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "e2e/E2eSupport.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/gl/Png.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The first level of the set that opens with a quote.
constexpr const char* kQuoteLevel = "Level4";

class QuoteLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quindle-quote-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Prefs() const { return (dir_ / "prefs.json").string(); }
  fs::path dir_;
};

}  // namespace

TEST_F(QuoteLevel, MomentsComeInOrderAndOnTime) {
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", kQuoteLevel, "--autoplay", "--autoplay-levels",
                                              "1", "--trace-events", "--seconds", "90", "--prefs", Prefs()});
  ASSERT_EQ(r.status, 0) << r.output;
  std::map<std::string, double> first;
  std::vector<std::string> order;
  int dismissals = 0;
  for (const std::string& line : r.Lines()) {
    const double t = TraceTime(line);
    if (t < 0) continue;
    const size_t start = line.find("event ") + 6;
    const std::string name = line.substr(start, line.find('(', start) - start);
    if (name == "OnQuoteReadAndDismissed") ++dismissals;
    if (first.emplace(name, t).second) order.push_back(name);
  }
  const std::vector<std::string> moments = {
      "OnQuoteAppearStarted",           "OnQuoteSolveRegistered",          "OnQuoteSolveSnappingFinished",
      "OnQuoteReadAndDismissed",        "OnLevelAssembleAnimationStarted", "OnQuoteTweenOutFinished",
      "OnRemovalTargetRemoveTriggered", "OnLevelCompleteRegistered"};
  std::vector<std::string> seen;
  for (const std::string& n : order)
    if (std::find(moments.begin(), moments.end(), n) != moments.end()) seen.push_back(n);
  EXPECT_EQ(seen, moments);
  EXPECT_NEAR(first["OnQuoteAppearStarted"], 0.25, 0.04);
  EXPECT_NEAR(first["OnQuoteSolveSnappingFinished"] - first["OnQuoteSolveRegistered"], 0.3, 0.04);
  // Taps count only _TweenOutDelay (0.5 s) + 1 s after the solve.
  EXPECT_GE(first["OnQuoteReadAndDismissed"] - first["OnQuoteSolveRegistered"], 1.5 - 0.02);
  EXPECT_NEAR(first["OnQuoteTweenOutFinished"] - first["OnLevelAssembleAnimationStarted"], 1.0, 0.04);
  EXPECT_EQ(dismissals, 1);
}

namespace {

// Rows of the picture that hold letter pixels: pixels that differ from the
// sky's colour at the top-left corner.
std::vector<int> LetterRows(const std::vector<uint8_t>& rgba, int w, int h) {
  std::vector<int> rows;
  if (rgba.size() < size_t(w) * size_t(h) * 4 || rgba.empty()) return rows;
  // Below the HUD's strip along the top (pause, level name, hint), which
  // shows over the quote.
  const uint8_t* sky = rgba.data() + 4 * (size_t(h / 8) * size_t(w));
  for (int y = h / 8; y < h; ++y) {
    int count = 0;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba.data() + 4 * (size_t(y) * size_t(w) + size_t(x));
      count += std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) > 40;
    }
    if (count > 0) rows.push_back(y);
  }
  return rows;
}

class QuoteLooks : public testgl::GlTest {};

}  // namespace

TEST_F(QuoteLooks, ScrambledIsAJumbleAndSolvedReadsInTwoLines) {
  if (IsSkipped()) return;
  std::string pattern = (fs::temp_directory_path() / "quindle-quote-shot-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  auto shot = [&](const std::string& name, const std::vector<std::string>& extra, int& w, int& h) {
    std::vector<std::string> args = {"--headless",
                                     "--scene",
                                     kQuoteLevel,
                                     "--window",
                                     "270x480",
                                     "--prefs",
                                     (dir / (name + ".prefs.json")).string(),
                                     "--screenshot",
                                     (dir / (name + ".png")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = RunProcess(QuindleExe(), args);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(gl::ReadPng((dir / (name + ".png")).string(), w, h, rgba, &error)) << error;
    return rgba;
  };
  int w = 0, h = 0;
  const auto scrambledShot = shot("scrambled", {"--at", "2.5"}, w, h);
  const auto scrambled = LetterRows(scrambledShot, w, h);
  const auto solvedShot = shot("solved", {"--autoplay", "--at", "4.4"}, w, h);
  const auto solved = LetterRows(solvedShot, w, h);
  ASSERT_FALSE(scrambled.empty());
  ASSERT_FALSE(solved.empty());
  // Solved: two bands of text, together a small part of the height.
  int bands = 1;
  for (size_t i = 1; i < solved.size(); ++i) bands += solved[i] - solved[i - 1] > 2;
  EXPECT_EQ(bands, 2);
  EXPECT_LT(solved.back() - solved.front(), h / 6);
  // Scrambled: letters strewn over much more of the height.
  EXPECT_GT(scrambled.back() - scrambled.front(), 2 * (solved.back() - solved.front()));
  std::error_code ec;
  fs::remove_all(dir, ec);
}
