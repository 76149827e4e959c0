/*
 * Checks that trace marks reach the log as lines in order with rising times while tracing is on,
 * and puts the global switch back as it found it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/LaunchTrace.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// The milliseconds a trace line gives ("launch: 12.3 ms (+0.4) step").
double MsOf(const std::string& line) { return std::strtod(line.c_str() + std::string("launch: ").size(), nullptr); }

}  // namespace

TEST(LaunchTrace, MarksOnlyWhileOnAndInOrder) {
  const bool was = LaunchTrace::Enabled();
  LogCapture capture;
  LaunchTrace::Enable(false);
  if (!LaunchTrace::Enabled()) {  // the environment may hold it on
    LaunchTrace::Mark("unseen");
    EXPECT_FALSE(capture.ContainsSubstring("unseen"));
  }
  LaunchTrace::Enable(true);
  LaunchTrace::Mark("window made");
  LaunchTrace::Mark("frame drawn");
  LaunchTrace::Enable(was);

  std::vector<std::string> steps;
  // Other Info lines may be captured too, so only those shaped like a mark are kept.
  for (const std::string& line : capture.Texts(LogLevel::Info))
    if (line.rfind("launch: ", 0) == 0 && line.find(" ms (+") != std::string::npos) steps.push_back(line);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].ends_with(") window made"));
  EXPECT_TRUE(steps[1].ends_with(") frame drawn"));
  EXPECT_GT(MsOf(steps[0]), 0.0);
  EXPECT_LE(MsOf(steps[0]), MsOf(steps[1]));
  // Rounding can raise a printed time by up to 0.05: 12.36 is shown as 12.4.
  EXPECT_LE(MsOf(steps[1]), LaunchTrace::ElapsedMs() + 0.05);  // lines round to 0.1 ms
}
