/*
 * Checks single tweens from start to end: delays, easing, loops, callbacks, targets, linked
 * objects, and handles that outlive their tween. A tween reads its start value through a getter
 * and writes through a setter while the runtime is stepped, so the tests advance by frames of 1/60
 * s and compare the written value with one computed by hand. Handles stay usable after the tween
 * has ended, and calls on them then do nothing. Some tests make a second, local runtime, which
 * takes over as the current one while it exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {

// Holds the runtime, the log capture and the float x that most tests animate. Nothing moves
// between calls to Frames, so a test may change x or the tween in the gaps.
class TweenTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Step(1 / 60.f);
  }
  // The getter and setter work on the member x. Since the start value comes from the getter and
  // not from an argument, a test can set x first and the tween picks it up.
  Tween Float(float end, float duration) {
    return Tweens::To([this] { return x; }, [this](float v) { x = v; }, end, duration);
  }
  Runtime rt;
  LogCapture log;
  float x = 0;
};

}  // namespace

TEST_F(TweenTest, DelayThenStartValueCapturedThenEasedAtExactFrames) {
  Float(10, 1).SetDelay(0.5f).SetEase(Ease::Linear);
  Frames(10);
  EXPECT_EQ(x, 0);
  x = 4;  // changed during the delay: the tween starts from here
  struct Sample {
    int frame;  // total frames at 60 Hz since the tween was made
    float value;
  };
  int at = 10;
  // The delay takes 30 frames, then x goes from 4 to 10 over 60. At frame 45 it is 4 + 6 * 15/60 =
  // 5.5, and at frame 89 it is 4 + 6 * 59/60 = 9.9.
  for (Sample s : {Sample{30, 4}, Sample{45, 5.5f}, Sample{60, 7}, Sample{89, 9.9f}, Sample{90, 10}}) {
    Frames(s.frame - at);
    at = s.frame;
    EXPECT_NEAR(x, s.value, 1e-3f) << "frame " << s.frame;
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCompletionEndsTheTween) {
  int completes = 0;
  Tween t = Float(1, 1).OnComplete([&] { ++completes; });
  Frames(30);
  // Halfway through, ease-out quad gives 1 - (1 - 0.5)^2 = 0.75, where a linear tween would give
  // 0.5.
  EXPECT_NEAR(x, 0.75f, 1e-4f);
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4f);
  Frames(30);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  Frames(10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, LoopsYoyoAndRestart) {
  struct Case {
    int loops;
    LoopType type;
    int frame;
    float value;
    bool active;
    int completes;
  };
  // A loop is 60 frames. Frame 615 is 15 frames into the loop after ten full ones, which runs
  // forward for yoyo, giving 0.25; frame 675 follows eleven, so yoyo runs backward and gives 0.75.
  // A yoyo with two loops thus ends at 0, and one with three at 1.
  const Case cases[] = {
      {2, LoopType::Restart, 90, 0.5f, true, 0},    {2, LoopType::Restart, 120, 1, false, 1},
      {2, LoopType::Yoyo, 75, 0.75f, true, 0},      {2, LoopType::Yoyo, 120, 0, false, 1},
      {3, LoopType::Yoyo, 150, 0.5f, true, 0},      {3, LoopType::Yoyo, 180, 1, false, 1},
      {-1, LoopType::Yoyo, 615, 0.25f, true, 0},    {-1, LoopType::Yoyo, 675, 0.75f, true, 0},
      {-1, LoopType::Restart, 615, 0.25f, true, 0}, {1, LoopType::Yoyo, 60, 1, false, 1},
  };
  for (const Case& c : cases) {
    // This runtime is the current one until the iteration ends, so the tween belongs to it and no
    // tween carries over into the next case.
    Runtime local;
    x = 0;
    int completes = 0;
    Tween t = Float(1, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completes; });
    for (int i = 0; i < c.frame; ++i) local.Step(1 / 60.f);
    SCOPED_TRACE(testing::Message() << c.loops << (c.type == LoopType::Yoyo ? " yoyo" : " restart") << " frame "
                                    << c.frame);
    EXPECT_NEAR(x, c.value, 1e-3f);
    EXPECT_EQ(t.IsActive(), c.active);
    EXPECT_EQ(completes, c.completes);
  }
}

TEST_F(TweenTest, RelativeAndFrom) {
  x = 2;
  Float(3, 1).SetRelative();
  Frames(60);
  // A relative end value is added to the start: 2 + 3 = 5.
  EXPECT_FLOAT_EQ(x, 5);

  // From: the from value shows at once, the current value becomes the end.
  x = 5;
  Float(100, 1).From(1).SetDelay(0.5f);
  EXPECT_FLOAT_EQ(x, 1);
  Frames(20);
  EXPECT_FLOAT_EQ(x, 1);
  // With the 20 frames above this makes 90: 30 of delay and 60 of tweening. The end is the 5 that
  // x held before From, and the 100 passed at first no longer counts.
  Frames(70);
  EXPECT_FLOAT_EQ(x, 5);

  x = 5;
  Float(0, 1).From(-2, true).SetEase(Ease::Linear);
  // A relative from value is added to the current one, so the tween goes from 5 - 2 = 3 back to 5
  // and passes 4 halfway.
  EXPECT_FLOAT_EQ(x, 3);
  Frames(30);
  EXPECT_NEAR(x, 4, 1e-4f);

  // A value of the wrong type is refused with a log line.
  x = 5;
  Float(0, 1).From(Vector3(1));
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_TRUE(log.ContainsSubstring("does not match the tween"));
}

TEST_F(TweenTest, TransformShortcutsAndQuaternionShortestWay) {
  GameObject* go = GameObject::Create("mover");
  Transform* tr = go->transform();
  tr->SetLocalPosition({1, 2, 3});
  Tweens::LocalMove(tr, {0, 0, 0}, 1).From(Vector3(0, 10, 0)).SetEase(Ease::Linear);
  EXPECT_EQ(tr->localPosition(), Vector3(0, 10, 0));
  Tweens::Scale(tr, 3.0f, 1).SetEase(Ease::Linear);
  // 350 degrees of yaw is 10 degrees the other way round.
  Tweens::LocalRotate(tr, Vector3(0, 350, 0), 1).SetEase(Ease::Linear);
  Frames(30);
  // Halfway, y lies between 10 and the original 2, and the scale between 1 and 3. The yaw has
  // turned 5 of its 10 degrees backward, which reads as 355.
  EXPECT_NEAR(tr->localPosition().y, 6, 1e-3f);
  EXPECT_NEAR(tr->localScale().x, 2, 1e-3f);
  EXPECT_NEAR(Rotation::Angle(Rotation::Identity(), tr->localRotation()), 5, 1e-2f);
  EXPECT_NEAR(Rotation::EulerAngles(tr->localRotation()).y, 355, 1e-2f);
  EXPECT_TRUE(Tweens::IsTweening(tr));
  Frames(30);
  EXPECT_NEAR(glm::length(tr->localPosition() - Vector3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(Rotation::EulerAngles(tr->localRotation()).y, 350, 1e-2f);
  // The shortcuts use the transform as their target, so this turns false once all three tweens
  // have ended.
  EXPECT_FALSE(Tweens::IsTweening(tr));
}

TEST_F(TweenTest, ColorsAndVectorsBlendChannelWise) {
  Color c = Color::Black();
  Tweens::To([&] { return c; }, [&](const Color& v) { c = v; }, Color(1, 0.5f, 0, 0), 1).SetEase(Ease::Linear);
  Vector4 v(0);
  Tweens::To([&] { return v; }, [&](const Vector4& n) { v = n; }, Vector4(4, 8, -4, 2), 1).SetEase(Ease::Linear);
  Frames(30);
  // Each channel blends separately, alpha included: it falls from black's opaque 1 towards 0 and
  // is 0.5 here.
  EXPECT_NEAR(c.r, 0.5f, 1e-4f);
  EXPECT_NEAR(c.g, 0.25f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
  EXPECT_NEAR(glm::length(v - Vector4(2, 4, -2, 1)), 0, 1e-4f);
}

TEST_F(TweenTest, DelayedCallsRunOnRealTimeByDefault) {
  Time::SetTimeScale(0);
  int real = 0, scaled = 0;
  Tweens::DelayedCall(0.5f, [&] { ++real; });
  // The last argument set to false puts this call on scaled time, which stands still while the
  // time scale is 0.
  Tweens::DelayedCall(
      0.5f, [&] { ++scaled; }, false);
  float y = 0;
  Tweens::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1);
  Float(1, 1).SetUpdate(true);
  Frames(29);
  EXPECT_EQ(real, 0);
  Frames(1);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);
  Frames(60);
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);
  EXPECT_FLOAT_EQ(x, 1);  // the unscaled tween ran to its end
  EXPECT_EQ(y, 0);        // the scaled one stands still
  // The frames at scale 0 added nothing to the scaled call's delay, so it still needs its full 0.5
  // s, or 30 frames.
  Time::SetTimeScale(1);
  Frames(30);
  EXPECT_EQ(scaled, 1);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  struct Case {
    bool complete;
    float value;
    int completes;
  };
  for (Case c : {Case{false, 0.5f, 0}, Case{true, 1, 1}}) {
    x = 0;
    int completes = 0, kills = 0;
    Tween t = Float(1, 1).SetEase(Ease::Linear).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Frames(30);
    // Kill(true) jumps to the end value and runs OnComplete before the tween goes; Kill(false)
    // leaves x at the halfway value. OnKill runs once either way.
    t.Kill(c.complete);
    EXPECT_NEAR(x, c.value, 1e-4f);
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
    Frames(40);
    EXPECT_NEAR(x, c.value, 1e-4f);
    t.Kill(true);  // an ended handle does nothing
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
  }
}

TEST_F(TweenTest, CompleteAndKillByTarget) {
  int keyA = 0, keyB = 0;
  float a1 = 0, a2 = 0, b = 0;
  auto make = [](float& v, float end) { return Tweens::To([&v] { return v; }, [&v](float n) { v = n; }, end, 2); };
  make(a1, 1).SetTarget(&keyA);
  // After 6 frames this tween is still in its delay. Complete skips the rest of the delay and
  // takes it to its end value all the same.
  make(a2, 2).SetTarget(&keyA).SetDelay(1);
  make(b, 3).SetTarget(&keyB);
  Frames(6);
  EXPECT_EQ(Tweens::Complete(&keyA), 2);
  EXPECT_FLOAT_EQ(a1, 1);
  EXPECT_FLOAT_EQ(a2, 2);
  EXPECT_LT(b, 3);
  EXPECT_FALSE(Tweens::IsTweening(&keyA));
  EXPECT_EQ(Tweens::Kill(&keyB), 1);
  float frozen = b;
  Frames(10);
  EXPECT_EQ(b, frozen);
  EXPECT_EQ(Tweens::Kill(&keyB), 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, CompleteAllWithAndWithoutCallbacks) {
  for (bool withCallbacks : {true, false}) {
    Runtime local;
    float endless = 0, plain = 0;
    int calls = 0;
    Tweens::To([&] { return endless; }, [&](float v) { endless = v; }, 1, 1).SetLoops(-1, LoopType::Yoyo);
    Tweens::To([&] { return plain; }, [&](float v) { plain = v; }, 5, 3).OnComplete([&] { ++calls; });
    Tweens::DelayedCall(10, [&] { ++calls; });
    for (int i = 0; i < 90; ++i) local.Step(1 / 60.f);  // the endless one is 1.5 loops in: going back
    // The delayed call counts as a tween, hence 3. With callbacks on, it and the plain tween's
    // OnComplete make the 2 calls expected below.
    EXPECT_EQ(Tweens::CompleteAll(withCallbacks), 3);
    EXPECT_FLOAT_EQ(endless, 0) << "ends after its current (backward) loop";
    EXPECT_FLOAT_EQ(plain, 5);
    EXPECT_EQ(calls, withCallbacks ? 2 : 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
  }
}

TEST_F(TweenTest, LinkedObjectDestroyedMidTweenIsNeverTouchedAgain) {
  for (bool immediate : {false, true}) {
    GameObject* go = GameObject::Create("linked");
    Handle<GameObject> h(go);
    int sets = 0, completes = 0, kills = 0;
    Tweens::To([&] { return 0.0f; },
               [&, go](float v) {
                 ++sets;
                 go->transform()->SetLocalPosition({v, 0, 0});  // would be a use after free
               },
               1.0f, 1)
        .SetLink(h)
        .OnComplete([&] { ++completes; })
        .OnKill([&] { ++kills; });
    // This tween has no SetLink call, yet it has to end with the object whose transform it
    // animates.
    Tween scale = Tweens::Scale(go->transform(), 0.0f, 1);
    Frames(20);
    if (immediate) GameObject::DestroyImmediate(go);
    else GameObject::Destroy(go);  // goes at the end of this frame
    Frames(1);
    // Taken one frame after the request because a deferred destroy still lets the tween write
    // during that frame. From here on the count must not move.
    int setsAtDeath = sets;
    Frames(60);
    EXPECT_FALSE(h);
    EXPECT_EQ(sets, setsAtDeath) << (immediate ? "immediate" : "deferred");
    EXPECT_EQ(completes, 0);
    // Losing the linked object counts as a kill and not as a completion, so OnKill runs once and
    // OnComplete does not.
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(scale.IsActive());
    scale.Complete();  // safe on an ended handle
  }
}

namespace {
// Starts a tween on a value it does not own, then is gone.
class Starter : public Component {
  QUINDLE_COMPONENT(Starter)
 public:
  float* value = nullptr;
  void Start() override {
    // The pointer is copied into both lambdas. Capturing this instead would leave them reading a
    // destroyed component once the object is gone.
    Tweens::To([v = value] { return *v; }, [v = value](float n) { *v = n; }, 1.0f, 1).SetEase(Ease::Linear);
  }
};
}  // namespace

TEST_F(TweenTest, TweenOutlivesTheComponentThatMadeIt) {
  GameObject* go = GameObject::Create("owner");
  go->AddComponent<Starter>()->value = &x;
  Frames(1);  // Start runs and makes the tween, which advances from the next frame on
  GameObject::Destroy(go);
  Frames(30);
  EXPECT_NEAR(x, 0.5f, 1e-3f);
  Frames(30);
  EXPECT_FLOAT_EQ(x, 1);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweens) {
  int key = 0;
  float y = 0, z = 0;
  int kills = 0;
  // Declared ahead of the tween because the callback captures the handle by reference and needs
  // the value assigned once the chain is built.
  Tween self;
  // A kills itself again in OnComplete, kills B (a target, later in the list)
  // and starts C, which first moves in the next frame.
  self = Float(1, 0.5f)
             .OnComplete([&] {
               self.Kill(true);
               Tweens::Kill(&key);
               Tweens::To([&] { return z; }, [&](float v) { z = v; }, 1.0f, 1).SetEase(Ease::Linear);
               EXPECT_EQ(z, 0);
             })
             .OnKill([&] { ++kills; });
  Tween b = Tweens::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 10).SetTarget(&key);
  Frames(30);
  // Killing itself inside OnComplete, followed by the normal end of the tween, must not run OnKill
  // a second time.
  EXPECT_EQ(kills, 1);
  EXPECT_FALSE(b.IsActive());
  float frozen = y;
  EXPECT_EQ(z, 0);
  Frames(30);
  EXPECT_EQ(y, frozen);
  EXPECT_NEAR(z, 0.5f, 1e-3f);

  // Killing itself from OnUpdate stops it where it stands.
  x = 0;
  // As with self above, the callback reads this handle when it runs, after the assignment.
  Tween t;
  t = Float(1, 1).SetEase(Ease::Linear).OnUpdate([&] {
    if (x > 0.21f) t.Kill();
  });
  Frames(60);
  // x is 12/60 = 0.2 at frame 12 and about 0.217 at frame 13, the first value above 0.21. The
  // setter has already run when OnUpdate kills the tween, so that value stays.
  EXPECT_NEAR(x, 13 / 60.f, 1e-3f);
}

TEST_F(TweenTest, PausePlayRewindRestart) {
  // With auto-kill off, the tween survives its completion, so it can be rewound and restarted
  // through the same handle.
  Tween t = Float(1, 1).SetEase(Ease::Linear).SetAutoKill(false);
  Frames(30);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  Frames(30);
  EXPECT_NEAR(x, 0.5f, 1e-3f);
  t.Play();
  Frames(30);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_TRUE(t.IsActive());  // auto-kill off
  t.Rewind();
  EXPECT_FLOAT_EQ(x, 0);
  // Rewind goes back to the start and leaves the tween stopped; it takes Restart to set it moving
  // again.
  Frames(10);
  EXPECT_FLOAT_EQ(x, 0);
  x = 0.9f;  // the start value captured first stays
  t.Restart();
  Frames(15);
  // The tween runs from the first captured 0, so 15 frames give 15/60 = 0.25. Starting from the
  // 0.9 written above would give 0.925.
  EXPECT_NEAR(x, 0.25f, 1e-3f);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, StaleHandlesNeverReachANewTween) {
  Tween old = Float(1, 0.1f);
  Frames(10);
  EXPECT_FALSE(old.IsActive());
  float y = 0;
  Tween fresh = Tweens::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1);  // may reuse the slot
  old.Kill(true);
  old.SetEase(Ease::Flash);
  // Even if the new tween took over the old one's storage, a call through the old handle must not
  // kill it or change its ease. The old handle reports zero for its times.
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_EQ(y, 0);
  EXPECT_EQ(old.Elapsed(), 0);
  EXPECT_EQ(old.Duration(), 0);
  EXPECT_NE(old, fresh);
}

TEST_F(TweenTest, MoreTweensThanCapacityStillRun) {
  Tweens::SetCapacity(2, 1);
  // The vector gets its full size up front, because each tween keeps a reference to an element and
  // growing the vector would leave those dangling.
  std::vector<float> values(50, 0);
  for (auto& v : values) Tweens::To([&v] { return v; }, [&v](float n) { v = n; }, 1.0f, 0.5f);
  EXPECT_EQ(Tweens::ActiveCount(), 50);
  Frames(30);
  for (float v : values) EXPECT_FLOAT_EQ(v, 1);
}

TEST_F(TweenTest, DurationsAndZeroLengthTweens) {
  Tween t = Float(1, 0.5f).SetLoops(3);
  // Passing false gives the length of one loop; by default all loops count, 3 * 0.5 = 1.5 s, and
  // an endless tween has infinite length.
  EXPECT_FLOAT_EQ(t.Duration(false), 0.5f);
  EXPECT_FLOAT_EQ(t.Duration(), 1.5f);
  EXPECT_TRUE(std::isinf(Float(1, 0.5f).SetLoops(-1).Duration()));
  float y = 0;
  int done = 0;
  Tweens::To([&] { return y; }, [&](float v) { y = v; }, 3.0f, 0).OnComplete([&] { ++done; });
  // A tween of zero length still needs one step to write its end value and report completion.
  Frames(1);
  EXPECT_FLOAT_EQ(y, 3);
  EXPECT_EQ(done, 1);
}

namespace {
// The handle is passed by value and so lives in the coroutine's own frame across the wait. The int
// is written through a pointer and must outlive the task.
Task AwaitTween(Tween t, int* resumedFrame) {
  co_await t.WaitForCompletion();
  *resumedFrame = Time::frameCount();
}
}  // namespace

TEST_F(TweenTest, FrameTaskAwaitsCompletionOrKill) {
  int done = -1, killed = -1, ended = -1;
  Tween t = Float(1, 0.5f);
  Tween k = Float(1, 5);
  rt.tasks().Start(AwaitTween(t, &done), nullptr);
  rt.tasks().Start(AwaitTween(k, &killed), nullptr);
  rt.tasks().Start(AwaitTween(Tween(), &ended), nullptr);
  EXPECT_EQ(ended, 0);  // an empty handle does not wait
  Frames(10);
  // Killed after frame 10 has finished, so the waiting task resumes in frame 11. A wait for
  // completion ends on a kill as well, or this task would hang.
  k.Kill();
  Frames(40);
  // Tweens advance after the tasks of a frame: the task sees the completion
  // of frame 30 in frame 31.
  EXPECT_EQ(done, 31);
  EXPECT_EQ(killed, 11);
}

TEST(TweenNoRuntimeTest, CallsWithoutARuntimeAreSafe) {
  LogCapture log;
  float x = 0;
  // This test does without the fixture, so no runtime is current. To hands back an inactive handle
  // on which chained setters and Kill can still be called.
  Tween t = Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1);
  EXPECT_FALSE(t.IsActive());
  t.SetDelay(1).SetLoops(-1).Kill(true);
  EXPECT_EQ(Tweens::CompleteAll(), 0);
  EXPECT_TRUE(log.ContainsSubstring("no runtime"));
}

TEST_F(TweenTest, CompletingATweenOfADestroyedObjectReadsAndWritesNothing) {
  GameObject* go = GameObject::Create("gone");
  int key = 0, gets = 0, sets = 0, completes = 0;
  // The comma expression counts the read before returning 0, so even one call of the getter would
  // show in the sum below.
  Tweens::To([&] { return ++gets, 0.0f; }, [&](float) { ++sets; }, 1.0f, 1)
      .SetDelay(1)
      .SetLink(go)
      .SetTarget(&key)
      .OnComplete([&] { ++completes; });
  GameObject::DestroyImmediate(go);
  // The tween of the destroyed object is still found by its target and counted once. It is dropped
  // without touching the getter, the setter or OnComplete, and so the Kill that follows finds
  // nothing.
  EXPECT_EQ(Tweens::Complete(&key), 1);
  EXPECT_EQ(Tweens::Kill(&key, true), 0);
  EXPECT_EQ(gets + sets + completes, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}
