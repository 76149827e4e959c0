/*
 * Checks how sequences lay out tweens, intervals and callbacks on one timeline and play them as
 * the runtime steps. Each test builds a sequence, advances the fixture's runtime by whole frames
 * of 1/60 s, and compares the tweened floats, or the callbacks' names and frames, with values
 * worked out from the layout. A time in seconds becomes a frame number when multiplied by 60.
 * Further tests cover loops, killing and completing, ownership of nested tweens, nested sequences
 * and objects destroyed midway.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// Gives each test its own runtime, log capture and list of marks. The tweens refer to floats local
// to the test body, which are gone before the runtime is, so the runtime must not be stepped after
// the body returns.
class SequenceTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Step(1 / 60.f);
  }
  // Holds v by reference, so v must outlive the stepping. Linear easing makes the value
  // proportional to the time, which lets the tests work out expected values by hand.
  static Tween Linear(float& v, float end, float duration) {
    return Tweens::To([&v] { return v; }, [&v](float n) { v = n; }, end, duration).SetEase(Ease::Linear);
  }
  // Records a callback's name with the frame it ran in.
  std::function<void()> Mark(const std::string& name) {
    return [this, name] { marks.emplace_back(name, Time::frameCount()); };
  }
  Runtime rt;
  LogCapture log;
  std::vector<std::pair<std::string, int>> marks;
};

}  // namespace

TEST_F(SequenceTest, AppendJoinInsertLayOutTheTimeline) {
  float a = 0, b = 0, c = 0, d = 0;
  Sequence s = Tweens::Sequence();
  // Join starts b together with a, the tween appended last. The layout is a from 0 to 1 s, b from
  // 0 to 0.5 s, c from 1 to 2 s and d from 0.25 to 0.75 s; the closing interval brings the length
  // to 2.5 s.
  s.Append(Linear(a, 1, 1)).Join(Linear(b, 1, 0.5f)).Append(Linear(c, 1, 1)).Insert(0.25f, Linear(d, 1, 0.5f));
  s.AppendInterval(0.5f);
  EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
  struct Sample {
    int frame;
    float a, b, c, d;
  };
  int at = 0;
  // Frames here are totals, so the loop steps by the difference. At frame 30, or 0.5 s, a is
  // halfway, b has ended and d is at (0.5 - 0.25) / 0.5 = 0.5.
  for (Sample w : {Sample{15, 0.25f, 0.5f, 0, 0}, Sample{30, 0.5f, 1, 0, 0.5f}, Sample{45, 0.75f, 1, 0, 1}}) {
    Frames(w.frame - at);
    at = w.frame;
    SCOPED_TRACE(testing::Message() << "frame " << w.frame);
    EXPECT_NEAR(a, w.a, 1e-3f);
    EXPECT_NEAR(b, w.b, 1e-3f);
    EXPECT_NEAR(c, w.c, 1e-3f);
    EXPECT_NEAR(d, w.d, 1e-3f);
  }
  c = 7;  // c is read when the timeline reaches it, at 1 s
  Frames(15);
  EXPECT_NEAR(c, 7, 1e-3f);
  Frames(30);
  // At 1.5 s c is halfway from the 7 it was given to its end value 1, which is 4.
  EXPECT_NEAR(c, 4, 1e-3f);
  Frames(30);
  EXPECT_FLOAT_EQ(c, 1);
  EXPECT_TRUE(s.IsActive());  // the closing interval
  Frames(30);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, CallbacksAtTimePositionsFireOnceAndInOrder) {
  float a = 0;
  int completes = 0;
  Sequence s = Tweens::Sequence();
  s.InsertCallback(0.5f, Mark("B"))
      .InsertCallback(0.25f, Mark("A"))
      .InsertCallback(0.5f, Mark("B2"))  // same time: insertion order
      .Append(Linear(a, 1, 1))
      .AppendCallback(Mark("C"))
      .InsertCallback(0, Mark("zero"))
      .PrependInterval(0.5f)
      .OnComplete([&] { ++completes; });
  Frames(150);
  // The callbacks at 0.5 s made the timeline 0.5 s long, so the tween is
  // appended there: it spans 1 to 2 s after the prepended interval.
  std::vector<std::pair<std::string, int>> want = {{"zero", 30}, {"A", 45}, {"B", 60}, {"B2", 60}, {"C", 120}};
  // The prepended interval moves everything placed earlier by 30 frames: A goes from 15 to 45, B
  // and B2 from 30 to 60, and C from 90 to 120. Even the callback at time 0 moves, to frame 30.
  EXPECT_EQ(marks, want);
  EXPECT_EQ(completes, 1);
}

TEST_F(SequenceTest, RestartLoopsRewindNestedTweensEachPass) {
  // Blink pattern: rest 1.5 s, flash to 1, rest 0.5 s, flash back: 3 s a pass.
  float v = 0;
  int passes = 0;
  Sequence s = Tweens::Sequence();
  s.AppendInterval(1.5f)
      .Append(Tweens::To([&] { return v; }, [&](float n) { v = n; }, 1.0f, 0.5f).SetEase(Ease::Flash))
      .AppendInterval(0.5f)
      .Append(Tweens::To([&] { return v; }, [&](float n) { v = n; }, 0.0f, 0.5f).SetEase(Ease::Flash))
      .AppendCallback([&] { ++passes; })
      .SetLoops(-1, LoopType::Restart);
  struct Sample {
    int frame;
    float value;
  };
  int at = 0;
  // Flash slices are 0.1 s long here; the samples sit inside them.
  for (Sample w : {Sample{84, 0}, Sample{93, 1}, Sample{99, 0}, Sample{105, 1}, Sample{120, 1}, Sample{135, 1},
                   Sample{153, 0}, Sample{159, 1}, Sample{177, 0}, Sample{180, 0}, Sample{264, 0}, Sample{273, 1},
                   Sample{300, 1}, Sample{441, 0}}) {
    // A pass is 180 frames, and the first flash covers frames 90 to 120 in five slices of 6,
    // starting at 1 and alternating with 0. Frame 93 is therefore 1, 99 is 0 and 105 is 1. Frame
    // 273 is frame 93 of the second pass and has to match it.
    Frames(w.frame - at);
    at = w.frame;
    EXPECT_EQ(v, w.value) << "frame " << w.frame;
  }
  // The passes end at frames 180 and 360; frame 441 lies in the third.
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(SequenceTest, YoyoPlaysTheTimelineBackwardsCallbacksIncluded) {
  float a = 0;
  Sequence s = Tweens::Sequence();
  s.Append(Linear(a, 1, 1)).InsertCallback(0.25f, Mark("cb")).SetLoops(2, LoopType::Yoyo);
  Frames(90);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  Frames(30);
  EXPECT_FLOAT_EQ(a, 0);
  // The second loop runs from frame 60 to 120 in reverse, so the callback at 0.25 s is passed
  // again 15 frames before the end, at frame 105.
  std::vector<std::pair<std::string, int>> want = {{"cb", 15}, {"cb", 105}};
  EXPECT_EQ(marks, want);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, KillAndCompleteActOnTheWholeTimeline) {
  struct Case {
    bool complete;  // else kill
    bool withCallbacks;
    float a, b;
    size_t marks;
    int completes;
  };
  // All three cases act at 0.5 s, with a halfway and b not started. Kill leaves both values where
  // they are and calls nothing. Complete takes both to their ends, and its flag decides whether
  // the two marks and OnComplete run.
  for (Case c : {Case{false, true, 0.5f, 0, 0, 0}, Case{true, true, 1, 2, 2, 1}, Case{true, false, 1, 2, 0, 0}}) {
    marks.clear();
    float a = 0, b = 0;
    int completes = 0;
    Tween nestedB = Linear(b, 2, 1);
    Sequence s = Tweens::Sequence();
    s.Append(Linear(a, 1, 1)).AppendCallback(Mark("mid")).Append(nestedB).AppendCallback(Mark("end"));
    s.OnComplete([&] { ++completes; });
    Frames(30);
    if (c.complete) s.Complete(c.withCallbacks);
    else s.Kill();
    SCOPED_TRACE(testing::Message() << (c.complete ? "complete" : "kill") << " callbacks " << c.withCallbacks);
    EXPECT_NEAR(a, c.a, 1e-3f);
    EXPECT_FLOAT_EQ(b, c.b);
    EXPECT_EQ(marks.size(), c.marks);
    EXPECT_EQ(completes, c.completes);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(nestedB.IsActive());
    // Further frames show that no callback still pending on the timeline fires later.
    Frames(90);
    EXPECT_EQ(marks.size(), c.marks);
  }
}

TEST_F(SequenceTest, NestedTweensAreOwnedAndBuildingMistakesAreRefused) {
  float a = 0, b = 0, e = 0;
  Tween nested = Linear(a, 1, 1);
  Tween endless = Linear(e, 1, 0.5f).SetLoops(-1, LoopType::Yoyo);
  Sequence s = Tweens::Sequence();
  s.Append(nested).Append(endless);
  // The endless tween counts as one loop, so the length is 1 + 0.5 = 1.5 s.
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  EXPECT_TRUE(log.ContainsSubstring("endless tween"));
  nested.Kill();
  nested.Pause();
  // Once nested, the tween follows its sequence; Kill and Pause through its own handle leave it
  // active.
  EXPECT_TRUE(nested.IsActive());
  EXPECT_TRUE(log.ContainsSubstring("Kill on a tween inside a sequence is ignored"));
  s.Append(nested);  // already nested
  s.Append(s);       // itself
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  Frames(1);
  s.Append(Linear(b, 1, 1));  // started: locked
  EXPECT_TRUE(log.ContainsSubstring("on a sequence that has started"));
  EXPECT_FLOAT_EQ(s.Duration(), 1.5f);
  // This reaches frame 90, the full 1.5 s. The refused tween was made after frame 1 and so has 89
  // frames for its 60-frame run.
  Frames(89);
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(e, 1);  // one loop only
  EXPECT_FALSE(nested.IsActive());
  EXPECT_FLOAT_EQ(b, 1);  // the refused tween ran on its own
}

TEST_F(SequenceTest, SequencesNestAndKeepTheirOwnTimeline) {
  float a = 0;
  Sequence inner = Tweens::Sequence();
  inner.Append(Linear(a, 1, 0.5f)).InsertCallback(0.25f, Mark("inner"));
  Sequence outer = Tweens::Sequence();
  outer.AppendInterval(0.5f).Append(inner).AppendCallback(Mark("outer"));
  Frames(45);
  EXPECT_NEAR(a, 0.5f, 1e-3f);
  Frames(20);
  // The inner timeline starts at 0.5 s of the outer one, so its callback at 0.25 s runs at frame
  // 30 + 15 = 45. The outer callback follows the inner sequence's end, at frame 60.
  std::vector<std::pair<std::string, int>> want = {{"inner", 45}, {"outer", 60}};
  EXPECT_EQ(marks, want);
  EXPECT_FALSE(outer.IsActive());
}

TEST_F(SequenceTest, CallbackKillingItsSequenceStopsTheRest) {
  int key = 0;
  float a = 0;
  Sequence s = Tweens::Sequence();
  // The callback and the tween share the same start time. The kill has to take effect at once, or
  // the tween would move a during the frames that follow.
  s.InsertCallback(0.5f, [&] { Tweens::Kill(&key); }).Insert(0.5f, Linear(a, 1, 1)).SetTarget(&key);
  Frames(90);
  EXPECT_EQ(a, 0);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, LinkedNestedTweenStopsTouchingItsObject) {
  GameObject* go = GameObject::Create("part");
  Transform* tr = go->transform();
  float other = 0;
  Sequence s = Tweens::Sequence();
  // No link is set here: the Scale tween is bound to the object through its transform. Losing the
  // object must stop that part alone, while the joined tween still runs its full 120 frames.
  s.Append(Tweens::Scale(tr, 0.0f, 1)).Join(Linear(other, 1, 2));
  Frames(30);
  GameObject::Destroy(go);
  Frames(90);  // the scale tween would write a freed transform here
  EXPECT_FLOAT_EQ(other, 1);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, PausedSequenceStartedByADelayedCall) {
  // A sequence built paused, played later by a delayed call on the same target.
  int key = 0;
  float v = 0;
  Sequence s = Tweens::Sequence();
  s.AppendInterval(1.5f).Append(Linear(v, 1, 0.5f)).SetTarget(&key);
  s.Pause();
  Tweens::DelayedCall(1, [s]() mutable { s.Play(); }).SetTarget(&key);
  // The delayed call starts the sequence at frame 60, and its interval of 90 frames ends at frame
  // 150, where v is about to move. Fifteen frames later v is halfway through its 30.
  Frames(150);
  EXPECT_NEAR(v, 0, 1e-3f);
  Frames(15);
  EXPECT_NEAR(v, 0.5f, 1e-3f);
  // The delayed call shares the target but has already ended, so the sequence is the one thing
  // left to kill; its nested tween is not counted separately.
  EXPECT_EQ(Tweens::Kill(&key), 1);
  EXPECT_FALSE(s.IsActive());
}
