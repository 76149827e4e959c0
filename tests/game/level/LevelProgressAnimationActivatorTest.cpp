// The instruction shown after some removals and faded away after others.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/TimelinePlayer.h"
#include "game/core/GameEvents.h"
#include "game/level/LevelProgressAnimationActivator.h"

using namespace engine;

// Raises removal events at a LevelProgressAnimationActivator and checks when its listener turns
// active, when the timeline pauses and when the listener is hidden again. A test calls Make first,
// since it fills the pointers the checks read, then steps one frame, which is enough for an
// activation count of zero to show the listener. After that Removed advances the count at once,
// while a fade needs frames from Run to progress.
class LevelProgressAnimationActivatorTest : public ::testing::Test {
 protected:
  // A hidden listener with a playing timeline and, optionally, one image.
  LevelProgressAnimationActivator* Make(int activate, int deactivate, bool withImage = true) {
    listener = GameObject::Create("Instruction");
    timeline = listener->AddComponent<TimelinePlayer>();
    timeline->AddKey("", "localPosition.x", 1.0f, 1.0f);
    if (withImage) {
      GameObject* hand = GameObject::Create("Hand");
      // The image sits on a child, so the fade has to reach below the listener itself.
      hand->transform()->SetParent(listener->transform(), false);
      image = hand->AddComponent<Image>();
    }
    listener->SetActive(false);
    auto* a = GameObject::Create("Activator")->AddComponent<LevelProgressAnimationActivator>();
    a->_Listener = Handle<GameObject>(listener);
    a->_RemovesToActivate = activate;
    a->_RemovesToDeactivate = deactivate;
    return a;
  }
  static void Removed() { GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams); }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1 / 60.f) rt.Step(1 / 60.f);
  }

  // Members are destroyed in reverse order, so the log outlives the runtime.
  LogCapture log;
  Runtime rt;
  GameObject* listener = nullptr;
  TimelinePlayer* timeline = nullptr;
  Image* image = nullptr;
};

TEST_F(LevelProgressAnimationActivatorTest, DefaultsShowOnTheFirstFrameAndFadeAtTheFirstRemoval) {
  auto* a = Make(0, 1);
  EXPECT_EQ(a->_RemovesToActivate, 0);
  rt.Step(1 / 60.f);
  ASSERT_TRUE(listener->activeSelf());
  // Started by hand, so that Paused after the removal is a real change of state.
  timeline->Play();
  Removed();
  EXPECT_EQ(a->_numRemoves, 1);
  EXPECT_EQ(timeline->state(), TimelineState::Paused);
  EXPECT_TRUE(listener->activeSelf());  // fading
  Run(0.25f);
  EXPECT_GT(image->alpha(), 0.0f);
  EXPECT_LT(image->alpha(), 1.0f);
  Run(0.3f);
  EXPECT_FALSE(listener->activeSelf());
}

TEST_F(LevelProgressAnimationActivatorTest, ShownAndFadedInTheSameStepWhenActivationComesLater) {
  // The second removal brings the count to 2, which shows the listener, and 2 is also past the
  // deactivation count of 1, so the fade needs no third removal.
  Make(2, 1);
  rt.Step(1 / 60.f);
  EXPECT_FALSE(listener->activeSelf());
  Removed();
  EXPECT_FALSE(listener->activeSelf());  // still hidden: deactivation only touches a shown listener
  Removed();
  EXPECT_TRUE(listener->activeSelf());
  Run(0.6f);
  EXPECT_FALSE(listener->activeSelf());
}

TEST_F(LevelProgressAnimationActivatorTest, StaysUntilTheDeactivationCount) {
  Make(0, 3);
  rt.Step(1 / 60.f);
  Removed();
  Removed();
  // As long as the wait that ends a fade below, so a fade begun too early would have hidden the
  // listener by now.
  Run(0.6f);
  EXPECT_TRUE(listener->activeSelf());
  Removed();
  Run(0.6f);
  EXPECT_FALSE(listener->activeSelf());
}

TEST_F(LevelProgressAnimationActivatorTest, WithoutImagesTheTimelinePausesButTheListenerStays) {
  Make(0, 1, false);
  rt.Step(1 / 60.f);
  timeline->Play();
  Removed();
  Run(1.0f);
  EXPECT_EQ(timeline->state(), TimelineState::Paused);
  EXPECT_TRUE(listener->activeSelf());
}

TEST_F(LevelProgressAnimationActivatorTest, ADisabledActivatorNoLongerCounts) {
  auto* a = Make(0, 5);
  rt.Step(1 / 60.f);
  Removed();
  a->set_enabled(false);
  Removed();
  EXPECT_EQ(a->_numRemoves, 1);
}
