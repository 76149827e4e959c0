// The bench's pass timings: nested passes, sums within a frame, passes that
// only some frames have.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GlTestContext.h"
#include "engine/render/gl/PassTimings.h"

using engine::gl::PassTimings;

namespace {

class PassTimingsTest : public testgl::GlTest {};

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const PassTimings::Row* RowOf(const std::vector<PassTimings::Row>& rows, const std::string& name) {
  for (const PassTimings::Row& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}

TEST_F(PassTimingsTest, OuterPassesLeaveOutInnerOnesAndFramesSumTheirCalls) {
  PassTimings t;
  for (int frame = 0; frame < 3; ++frame) {
    {
      PassTimings::Scope outer(&t, [] { return std::string("camera"); });
      for (int i = 0; i < 2; ++i) {
        PassTimings::Scope inner(&t, [] { return std::string("blur"); });
        Wait(15);
      }
    }
    if (frame == 2) {
      PassTimings::Scope late(&t, [] { return std::string("late"); });
      Wait(15);
    }
    PassTimings::Scope off(nullptr, [] {
      ADD_FAILURE() << "a scope without timings asked for its name";
      return std::string();
    });
    t.EndFrame();
  }
  const std::vector<PassTimings::Row> rows = t.Table();
  ASSERT_EQ(t.frames(), 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "camera");  // in the order first seen
  const PassTimings::Row* camera = RowOf(rows, "camera");
  const PassTimings::Row* blur = RowOf(rows, "blur");
  const PassTimings::Row* late = RowOf(rows, "late");
  ASSERT_TRUE(camera && blur && late);
  EXPECT_DOUBLE_EQ(blur->callsPerFrame, 2);
  EXPECT_GE(blur->minMs, 30);        // both calls of a frame add up
  EXPECT_LT(camera->medianMs, 15);   // its own time only
  EXPECT_DOUBLE_EQ(late->minMs, 0);  // frames without it count 0
  EXPECT_DOUBLE_EQ(late->medianMs, 0);
  EXPECT_GE(late->maxMs, 15);
  EXPECT_NEAR(late->callsPerFrame, 1.0 / 3, 1e-9);
}

}  // namespace
