// The bloom controller's tweens and screen fades, the settings copy, and the
// frame-rate guard.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/PostProcessProfile.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/core/GameEvents.h"
#include "game/effects/FramerateMonitor.h"
#include "game/effects/PostProcessingController.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

class BloomControllerTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    shared = std::make_shared<PostProcessProfile>();
    shared->bloom.intensity = 1;
    shared->bloom.threshold = 0.8f;
    go = GameObject::Create("Effects");
    volume = go->AddComponent<PostProcessVolume>();
    volume->sharedProfile = shared;
  }
  PostProcessingController* AddController() {
    auto* c = go->AddComponent<PostProcessingController>();
    Frame();
    return c;
  }
  ScreenColorTransition* AddTransition() {
    auto* t = go->AddComponent<ScreenColorTransition>();
    t->shader = Shader::Find("Quindle/ScreenTransition");
    return t;
  }
  const BloomSettings& bloom() const { return volume->profileInUse()->bloom; }
  // Steps until `t` seconds after `t0` (game time).
  void RunTo(float t0, float t) {
    while (Time::time() - t0 < t - 1e-4f) Frame();
  }

  std::shared_ptr<PostProcessProfile> shared;
  GameObject* go = nullptr;
  PostProcessVolume* volume = nullptr;
};

TEST_F(BloomControllerTest, WorksOnACopySoTheSharedSettingsNeverChange) {
  auto* c = AddController();
  ASSERT_NE(c->_profile, nullptr);
  EXPECT_NE(c->_profile, shared);
  EXPECT_EQ(volume->profileInUse(), c->_profile.get());
  EXPECT_FLOAT_EQ(c->_initialBloomIntensity, 1);
  EXPECT_FLOAT_EQ(c->_initialBloomThreshold, 0.8f);
  c->FadeInBloomQuick();
  Run(1);
  EXPECT_FLOAT_EQ(bloom().intensity, 20);
  EXPECT_FLOAT_EQ(shared->bloom.intensity, 1);
  EXPECT_FLOAT_EQ(shared->bloom.threshold, 0.8f);
}

struct SwellCase {
  const char* name;
  std::function<void(PostProcessingController&)> call;
  float duration, delay, intensity, threshold;
};

class BloomSwellTest : public BloomControllerTest, public ::testing::WithParamInterface<SwellCase> {};

// Intensity moves over [delay, delay + duration]; the threshold over the last
// three quarters of it, and both end together at their targets.
TEST_P(BloomSwellTest, IntensityAndThresholdFollowTheTable) {
  const SwellCase& k = GetParam();
  auto* c = AddController();
  const float t0 = Time::time();
  k.call(*c);
  const float i0 = bloom().intensity, th0 = bloom().threshold;
  RunTo(t0, k.delay - 0.05f);
  if (k.delay > 0.1f) {
    EXPECT_FLOAT_EQ(bloom().intensity, i0) << "before the delay";
  }
  RunTo(t0, k.delay + 0.25f * k.duration - 0.04f);
  EXPECT_FLOAT_EQ(bloom().threshold, th0) << "the threshold waits a quarter of the swell";
  RunTo(t0, k.delay + 0.25f * k.duration + 0.1f);
  if (k.threshold != th0) {
    EXPECT_NE(bloom().threshold, th0) << "and then moves";
  }
  RunTo(t0, k.delay + k.duration - 0.1f);
  EXPECT_NE(bloom().intensity, k.intensity) << "not there yet";
  RunTo(t0, k.delay + k.duration + 0.05f);
  EXPECT_FLOAT_EQ(bloom().intensity, k.intensity);
  EXPECT_FLOAT_EQ(bloom().threshold, k.threshold);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BloomSwellTest,
    ::testing::Values(
        SwellCase{"Completion", [](PostProcessingController& c) { c.FadeInBloom(); }, 2, 1.5f, 15, 0},
        SwellCase{"Quick", [](PostProcessingController& c) { c.FadeInBloomQuick(); }, 0.5f, 0, 20, 0},
        SwellCase{"Quote", [](PostProcessingController& c) { c.TweenBloom(4, 0.5f, 0.5f); }, 3, 0.5f, 4, 0.5f},
        SwellCase{"Given", [](PostProcessingController& c) { c.FadeInBloom(2, 0, 10, 0, Ease::Linear); }, 2, 0, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// It returns to what the scene had at its start, never to a swell's values.
TEST_F(BloomControllerTest, TweenBloomToOriginalRestoresTheFirstFrameValues) {
  auto* c = AddController();
  c->TweenBloom(6, 0.1f, 0);
  Run(3.2f);
  ASSERT_FLOAT_EQ(bloom().intensity, 6);
  c->TweenBloomToOriginal();
  Run(2.6f);
  EXPECT_FLOAT_EQ(bloom().intensity, 1);
  EXPECT_FLOAT_EQ(bloom().threshold, 0.8f);
}

// The screen fades start on real time: delta 4 after 3.7 s, delta 5 after
// 0.25 s; without a volume the bloom does nothing but the fade still starts.
TEST_F(BloomControllerTest, ScreenFadesStartAlsoWithoutAVolume) {
  GameObject::DestroyImmediate(volume);
  auto* transition = AddTransition();
  auto* c = AddController();
  EXPECT_EQ(c->_profile, nullptr);
  EXPECT_FALSE(transition->enabled());
  const float t0 = Time::unscaledTime();
  c->FadeInBloom();
  while (Time::unscaledTime() - t0 < 3.65f) Frame();
  EXPECT_FALSE(transition->enabled());
  Run(0.1f);
  EXPECT_TRUE(transition->enabled());
  EXPECT_FLOAT_EQ(transition->delta, 4);

  transition->set_enabled(false);
  c->FadeInBloomQuick();
  Run(0.2f);
  EXPECT_FALSE(transition->enabled());
  Run(0.1f);
  EXPECT_TRUE(transition->enabled());
  EXPECT_FLOAT_EQ(transition->delta, 5);
}

// Restart and exit reach the controller until it is disabled, and never
// again after, also when it is enabled again.
TEST_F(BloomControllerTest, RestartAndExitSwellUntilTheControllerIsDisabled) {
  auto* c = AddController();
  GameEvents::Invoke(GameEvents::OnLevelExitManuallyTriggered);
  Run(0.6f);
  EXPECT_FLOAT_EQ(bloom().intensity, 20);
  c->_profile->bloom.intensity = 1;
  c->set_enabled(false);
  c->set_enabled(true);
  GameEvents::Invoke(GameEvents::OnLevelRestartTriggered);
  GameEvents::Invoke(GameEvents::OnLevelExitManuallyTriggered);
  Run(0.6f);
  EXPECT_FLOAT_EQ(bloom().intensity, 1);
}

// ---- frame-rate guard ---------------------------------------------------------

class FramerateMonitorTest : public BloomControllerTest {
 protected:
  void SetUp() override {
    BloomControllerTest::SetUp();
    FramerateMonitor::_computeReduced = false;
    layer = go->AddComponent<PostProcessLayer>();
  }
  void TearDown() override { FramerateMonitor::_computeReduced = false; }
  // The monitor's first frame, then half a step, so that no later frame lands
  // on the end of a period.
  FramerateMonitor* AddMonitor(int framesPerPeriod = 140) {
    auto* m = go->AddComponent<FramerateMonitor>();
    Frame();
    rt.Step(0.5f * 5 / static_cast<float>(framesPerPeriod));
    return m;
  }
  // One period of `frames` frames of equal length, over `seconds`.
  void Period(int frames, float seconds = 5) {
    for (int i = 0; i < frames; ++i) rt.Step(seconds / static_cast<float>(frames));
  }
  PostProcessLayer* layer = nullptr;
};

// 140 frames in 5 s measure 28; 28 < 0.75 x 60 switches post-processing off,
// with the line written once.
TEST_F(FramerateMonitorTest, SlowPeriodSwitchesPostProcessingOffOnce) {
  auto* monitor = AddMonitor(140);
  Period(140);
  Period(140);
  EXPECT_EQ(monitor->CurrentFps(), 28);
  EXPECT_TRUE(FramerateMonitor::_computeReduced);
  EXPECT_FALSE(volume->enabled());
  EXPECT_FALSE(layer->enabled());
  EXPECT_FALSE(QualitySettings::postProcessingEnabled());
  EXPECT_EQ(log.Count("Framerate monitor disabling post processing."), 1u);
}

// A fast run measures the rate and leaves everything on.
TEST_F(FramerateMonitorTest, FastPeriodsChangeNothing) {
  auto* monitor = AddMonitor(300);
  Period(300);
  Period(300);
  EXPECT_EQ(monitor->CurrentFps(), 60);
  EXPECT_FALSE(FramerateMonitor::_computeReduced);
  EXPECT_TRUE(volume->enabled());
}

// The next period counts from the end of the last one, not from now.
TEST_F(FramerateMonitorTest, PeriodsFollowEachOtherWithoutGaps) {
  auto* monitor = go->AddComponent<FramerateMonitor>();
  Frame();
  const float first = monitor->_nextPeriod;
  Period(300, 5.1f);
  EXPECT_FLOAT_EQ(monitor->_nextPeriod, first + 5);
}

// A stall of several periods is one slow period, not one for each period it
// spans: the frames after it start a period of their own.
TEST_F(FramerateMonitorTest, AStallOfSeveralPeriodsIsOneSlowPeriod) {
  auto* monitor = AddMonitor(300);
  Period(300);
  QualitySettings::SetLevel(QualityLevel::High);
  rt.Step(21);  // the window held for four periods and more
  Period(300);
  Period(300);
  EXPECT_EQ(log.Count("Framerate monitor disabling post processing."), 1u) << "the period of the stall";
  EXPECT_EQ(QualitySettings::level(), QualityLevel::High);
  EXPECT_EQ(monitor->CurrentFps(), 60);
}

// With no frame-rate target (a negative one) the comparison never fires.
TEST_F(FramerateMonitorTest, NoTargetNeverSwitchesOff) {
  Application::Current()->SetTargetFrameRate(-1);
  go->AddComponent<FramerateMonitor>();
  Frame();
  Period(20, 5);
  Period(20, 5);
  EXPECT_FALSE(FramerateMonitor::_computeReduced);
  EXPECT_TRUE(volume->enabled());
  Application::Current()->SetTargetFrameRate(60);
}

// Once switched off, a monitor of a later scene switches its own scene off on
// its first frame and says so again; later slow periods lower the quality.
TEST_F(FramerateMonitorTest, LaterMonitorAppliesTheSwitchOnItsFirstFrame) {
  FramerateMonitor::_computeReduced = true;
  AddMonitor(140);
  EXPECT_FALSE(volume->enabled());
  EXPECT_EQ(log.Count("Framerate monitor disabling post processing."), 1u);
  QualitySettings::SetLevel(QualityLevel::High);
  Period(140);
  EXPECT_EQ(QualitySettings::level(), QualityLevel::Medium);
  EXPECT_EQ(log.Count("Framerate monitor lowering quality to Medium."), 1u);
  Period(140);
  Period(140);
  EXPECT_EQ(QualitySettings::level(), QualityLevel::Low) << "and no lower";
}
