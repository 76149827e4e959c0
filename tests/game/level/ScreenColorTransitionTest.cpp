// The screen colour transition's coverage over time: fades continue from the
// current coverage, a fade-out stays covered, a fade-in disables the
// component when it reaches zero, and the fade shortcut of Utils.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "game/core/Utils.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

namespace {

// Each test gets its own runtime, installed before the body runs, so components and logs of one
// test don't reach the next.
class ScreenColorTransitionTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineServices::Install(rt); }
  // Builds a transition on its own object and activates it last. With fadeIn false it comes up
  // idle, at zero coverage and disabled, which the later tests use as their starting point.
  ScreenColorTransition* Make(bool fadeIn, float duration = 1, bool withShader = true) {
    GameObject* go = GameObject::Create("Main Camera");
    go->SetActive(false);  // set the fields before Awake, as a scene file does
    auto* t = go->AddComponent<ScreenColorTransition>();
    if (withShader) t->shader = Shader::Find("Quindle/ScreenTransition");
    t->fadeIn = fadeIn;
    t->duration = duration;
    go->SetActive(true);
    return t;
  }
  void Run(float seconds) {
    // Rounds to the nearest frame, since a product a hair under a whole number would lose a frame
    // if truncated: 0.15 s gives 9 steps and 1/60 s gives one.
    int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) rt.Step(1 / 60.f);
  }
  Runtime rt;
};

}  // namespace

TEST_F(ScreenColorTransitionTest, StartsCoveredOrIdle) {
  ScreenColorTransition* in = Make(true, 1);
  EXPECT_FLOAT_EQ(in->alpha, 1);
  EXPECT_TRUE(in->enabled());
  Run(0.5f);
  EXPECT_NEAR(in->alpha, 0.5f, 1e-4f);
  Run(0.5f);
  rt.Step(1 / 60.f);  // sixty steps of 1/60 leave a rounding residue; one more clears it
  EXPECT_FLOAT_EQ(in->alpha, 0);
  EXPECT_FALSE(in->enabled());

  ScreenColorTransition* idle = Make(false);
  EXPECT_FLOAT_EQ(idle->alpha, 0);
  EXPECT_FALSE(idle->enabled());
  // The capture starts only now, because the check below compares the whole list of warnings and
  // not just one line.
  LogCapture log;
  ScreenColorTransition* broken = Make(true, 1, false);
  EXPECT_FALSE(broken->enabled());  // no shader: disabled, no material, and the log says why
  EXPECT_EQ(broken->material, nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{"ScreenColorTransition on Main Camera has no shader (field `shader`); screen "
                                      "fades are switched off"}));
}

TEST_F(ScreenColorTransitionTest, FadesContinueFromTheCurrentCoverage) {
  struct Case {
    const char* what;
    float startAlpha;
    std::function<void(ScreenColorTransition&)> begin;
    float after;
    float alpha;
    bool enabled;
  };
  // Coverage moves at 1 / duration per second. From 0.4 a fade-in of duration 1 needs 0.4 s, or 24
  // frames, and from 0.2 half a second of fade-out gives 0.7.
  const Case cases[] = {
      {"fade-in from 0.4 with duration 1", 0.4f, [](ScreenColorTransition& t) { t.BeginFadeIn(); }, 0.4f, 0.0f, false},
      {"fade-out over 0.15 s", 0.0f, [](ScreenColorTransition& t) { t.BeginFadeOut(0.15f); }, 0.15f, 1.0f, true},
      {"covered stays covered", 0.0f, [](ScreenColorTransition& t) { t.BeginFadeOut(0.5f); }, 3.0f, 1.0f, true},
      {"zero duration ends next frame", 0.0f, [](ScreenColorTransition& t) { t.BeginFadeOut(0.0f); }, 1 / 60.f, 1.0f,
       true},
      {"fade-out with a colour", 0.2f, [](ScreenColorTransition& t) { t.BeginFadeOut(1.0f, Color(1, 0, 0, 1)); }, 0.5f,
       0.7f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenColorTransition* t = Make(false, 1);
    // Set after activation, so the starting coverage is the row's own and the fade must pick it up
    // from there.
    t->alpha = c.startAlpha;
    c.begin(*t);
    Run(c.after);
    EXPECT_NEAR(t->alpha, c.alpha, 1e-4f);
    EXPECT_EQ(t->enabled(), c.enabled);
  }
}

TEST_F(ScreenColorTransitionTest, AFadeInDuringAFadeOutReverses) {
  ScreenColorTransition* t = Make(false, 1);
  t->BeginFadeOut(1.0f);
  Run(0.6f);
  EXPECT_NEAR(t->alpha, 0.6f, 1e-4f);
  t->BeginFadeIn(1.0f);
  rt.Step(1 / 60.f);
  // The tolerance is far below one frame's change of about 0.0167, so a restart from full coverage
  // would fail here.
  EXPECT_NEAR(t->alpha, 0.6f - 1 / 60.f, 1e-4f);  // no jump
}

TEST_F(ScreenColorTransitionTest, ScreenFadeOutCoversInOneAndAHalfSeconds) {
  {
    // No transition exists yet in this runtime, so the shortcut has nothing to find and must log
    // that.
    LogCapture log;
    Utils::ScreenFadeOut();
    EXPECT_TRUE(log.Contains("Can't find ScreenColorTransition."));
  }
  ScreenColorTransition* t = Make(false, 1);
  Utils::ScreenFadeOut();
  EXPECT_TRUE(t->enabled());
  Run(0.75f);
  // 45 frames of a 1.5 s fade reach one half. The component's own duration of 1 would give 0.75,
  // so this shows that the shortcut brings its own time.
  EXPECT_NEAR(t->alpha, 0.5f, 1e-3f);
  Run(0.75f);
  EXPECT_FLOAT_EQ(t->alpha, 1);
}
