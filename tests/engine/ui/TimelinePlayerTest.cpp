// Timeline keys: interpolation, loop, pause, stop, end of play and bad keys.
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/TimelinePlayer.h"
#include "engine/ui/UIFixture.h"

using namespace engine;

namespace {

// An instruction: the hand image moves right by 200 units and fades out over 2 s.
class TimelineTest : public uitest::UIFixture {
 public:
  // The player is stopped and taken off automatic play before it gets its keys, so nothing moves
  // until a test asks for it. The key paths are relative to the object that holds the player.
  void SetUp() override {
    MakeCanvas();
    root = Rect("Instruction", nullptr, {0.5f, 0.5f}, {600, 600});
    hand = ImageRect("Hand", Rect("Arm", root, {0.5f, 0.5f}, {100, 100}), {0.5f, 0.5f}, {50, 50});
    timeline = root->AddComponent<TimelinePlayer>();
    timeline->Stop();
    timeline->playOnAwake = false;
    timeline->AddKey("Arm/Hand", "anchoredPosition.x", 0, 0);
    timeline->AddKey("Arm/Hand", "anchoredPosition.x", 1, 200);
    timeline->AddKey("Arm/Hand", "alpha", 1, 1);  // holds 1 until 1 s
    timeline->AddKey("Arm/Hand", "alpha", 2, 0);
  }
  float X() const { return hand->rectTransform()->anchoredPosition.x; }
  // Runs in steps of 0.1 s. The count is rounded and not cut off, so a float product just below a
  // whole number does not lose a step.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) rt.Step(0.1f);
  }
  GameObject* root = nullptr;
  Image* hand = nullptr;
  TimelinePlayer* timeline = nullptr;
};

}  // namespace

TEST_F(TimelineTest, InterpolatesLinearlyAndHoldsOutsideTheKeys) {
  EXPECT_FLOAT_EQ(timeline->length(), 2);
  // At 0.25 s the hand is a quarter of the way to 200, while alpha is still before its first key.
  // At 1.5 s the position is past its last key and holds, while alpha is half faded.
  struct {
    float t, x, alpha;
  } cases[] = {{0, 0, 1}, {0.25f, 50, 1}, {1, 200, 1}, {1.5f, 200, 0.5f}, {2, 200, 0}};
  for (auto& c : cases) {
    timeline->SetTime(c.t);
    EXPECT_NEAR(X(), c.x, 1e-3f) << c.t;
    EXPECT_NEAR(hand->alpha(), c.alpha, 1e-4f) << c.t;
  }
  timeline->SetTime(5);  // clamped to the length
  EXPECT_FLOAT_EQ(timeline->time(), 2);
}

TEST_F(TimelineTest, PlaysLoopsPausesAndStops) {
  timeline->loop = true;
  timeline->Play();
  EXPECT_EQ(timeline->state(), TimelineState::Playing);
  Run(0.5f);
  EXPECT_NEAR(X(), 100, 1e-2f);
  Run(2.0f);  // 2.5 s: wrapped round to 0.5
  EXPECT_NEAR(timeline->time(), 0.5f, 1e-4f);
  EXPECT_NEAR(X(), 100, 1e-2f);
  EXPECT_NEAR(hand->alpha(), 1, 1e-4f);

  timeline->Pause();
  Run(1.0f);
  EXPECT_EQ(timeline->state(), TimelineState::Paused);
  EXPECT_NEAR(timeline->time(), 0.5f, 1e-4f);
  timeline->Play();  // resumes where it paused
  Run(0.3f);
  EXPECT_NEAR(timeline->time(), 0.8f, 1e-4f);

  // Rewinds the time but leaves the hand where 0.8 s had put it, at 0.8 x 200 = 160.
  timeline->Stop();
  EXPECT_EQ(timeline->time(), 0);
  Run(0.5f);
  EXPECT_NEAR(X(), 160, 1e-2f);  // stopping applies nothing and nothing plays on
}

TEST_F(TimelineTest, WithoutLoopStopsAtTheEndWithEndValues) {
  timeline->Play();
  // Runs past the length of 2 s. The end values are applied before the time goes back to 0, so the
  // hand stays at 200 and faded out.
  Run(3);
  EXPECT_EQ(timeline->state(), TimelineState::Stopped);
  EXPECT_EQ(timeline->time(), 0);
  EXPECT_NEAR(X(), 200, 1e-3f);
  EXPECT_NEAR(hand->alpha(), 0, 1e-4f);
}

TEST_F(TimelineTest, PlayOnAwakeStartsWhenTheObjectIsShown) {
  auto* other = Rect("Other", nullptr, {0.5f, 0.5f}, {10, 10});
  // Hidden before the player is added, so automatic play has to wait for the object to be shown.
  other->SetActive(false);
  auto* t = other->AddComponent<TimelinePlayer>();
  // An empty path means the player's own object. The group it drives is added only after the keys.
  t->AddKey("", "groupAlpha", 0, 1);
  t->AddKey("", "groupAlpha", 1, 0);
  auto* group = other->AddComponent<CanvasGroup>();
  EXPECT_EQ(t->state(), TimelineState::Stopped);
  other->SetActive(true);
  EXPECT_EQ(t->state(), TimelineState::Playing);
  Run(0.5f);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
}

TEST_F(TimelineTest, BadKeysWarnOncePerTrackAndTheRestStillPlays) {
  LogCapture log;
  // One track has no target object, the other has a target but an unknown property. Two time
  // changes still give just one warning for each.
  timeline->AddKey("Arm/Missing", "alpha", 0, 1);
  timeline->AddKey("Arm", "wobble", 0, 1);
  timeline->SetTime(0.5f);
  timeline->SetTime(0.6f);
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);
  EXPECT_TRUE(log.ContainsSubstring("'Arm/Missing'"));
  EXPECT_NEAR(X(), 120, 1e-3f);
}
