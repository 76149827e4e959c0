// Level start, progress count, completion timeline, debug chord, tutorial
// stages and the fail observer.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/level/LevelFailObserver.h"
#include "game/level/LevelProgressController.h"
#include "game/level/LevelStartController.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/TutorialController.h"

using namespace engine;

namespace {

const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);

struct Counter {
  std::vector<float> times;
  void On() { times.push_back(Time::time()); }
};

}  // namespace

class LevelFlowTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    subscriptions.push_back(GameEvents::OnLevelInitializeDelayFinished.Listen(&initialized, &Counter::On));
    subscriptions.push_back(GameEvents::OnLevelCompleteRegistered.Listen(&completed, &Counter::On));
    subscriptions.push_back(GameEvents::OnLevelCompleteAnimationFinished.Listen(&animationFinished, &Counter::On));
  }
  void TearDown() override {
    subscriptions.clear();
    RoomFixture::TearDown();
  }
  // Targets that never blend (in front of a coral wall).
  std::vector<RemovalTarget*> Targets(int n) {
    std::vector<RemovalTarget*> out;
    for (int i = 0; i < n; ++i) out.push_back(Target("T" + std::to_string(i), Mat(kTeal), Vector3(0, 1.5f * i - 2, 0)));
    return out;
  }
  // Announces a removal as a target does.
  static void Removed(RemovalTarget* t) {
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, t, const_cast<ReceiverSet&>(t->currentReceiverRenderers()));
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
  }
  LevelProgressController* Progress() {
    return GameObject::Create("Progress")->AddComponent<LevelProgressController>();
  }
  Counter initialized, completed, animationFinished;
  std::vector<engine::Subscription> subscriptions;
};

TEST_F(LevelFlowTest, StartDelayRaisesInitializeOnceAfterTwoAndAHalfSeconds) {
  GameObject::Create("Start")->AddComponent<LevelStartController>();
  Run(5);
  ASSERT_EQ(initialized.times.size(), 1u);
  EXPECT_NEAR(initialized.times[0], 2.5f, 1.5f / 60);
}

TEST_F(LevelFlowTest, CountsActiveTargetsAndCompletesOnTheLastRemoval) {
  BackWall(Mat(kCoral));
  auto targets = Targets(3);
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  Target("Inactive", Mat(kTeal))->transform()->SetParent(hidden->transform());
  auto* progress = Progress();
  GameObject::Create("Start")->AddComponent<LevelStartController>();
  Run(2.6f);
  ASSERT_EQ(progress->numTargetsLeft(), 3);
  Removed(targets[0]);
  Removed(targets[1]);
  EXPECT_EQ(progress->numTargetsLeft(), 1);
  EXPECT_TRUE(completed.times.empty());
  orbit->autoSpeedX = 0.4f;
  const float t0 = Time::time();
  Removed(targets[2]);
  EXPECT_EQ(completed.times.size(), 1u);
  EXPECT_EQ(log.Count("Can't find PostProcessingController."), 1u);
  EXPECT_FALSE(orbit->interactable);
  EXPECT_TRUE(orbit->autoMovement);
  EXPECT_FLOAT_EQ(orbit->autoSpeedX, 0);
  Run(1.0f);
  EXPECT_GT(orbit->autoSpeedX, 0);
  EXPECT_LT(orbit->autoSpeedX, 0.4f);
  Run(1.05f);
  EXPECT_FLOAT_EQ(orbit->autoSpeedX, 0.4f);
  while (Time::time() < t0 + 3.95f) Frame();
  EXPECT_TRUE(animationFinished.times.empty());
  Run(0.1f);
  ASSERT_EQ(animationFinished.times.size(), 1u);
  EXPECT_NEAR(animationFinished.times[0] - t0, 4.0f, 1.5f / 60);
  EXPECT_EQ(completed.times.size(), 1u);
  // A further removal takes the count below 0 and completes again.
  Removed(targets[0]);
  EXPECT_EQ(progress->numTargetsLeft(), -1);
  EXPECT_EQ(completed.times.size(), 2u);
}

TEST_F(LevelFlowTest, EmissionWaveStartsRendererByRenderer) {
  GameObject* a = Wall("A", Vector3(0, 0, 5), Vector3(1), Mat(kCoral));
  GameObject* b = Wall("B", Vector3(2, 0, 5), Vector3(1), Mat(kCoral));
  auto* progress = Progress();
  progress->SetNumTargetsLeft(1);
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
  auto ma = a->GetComponent<Renderer>()->material(), mb = b->GetComponent<Renderer>()->material();
  Run(0.2f);
  EXPECT_GT(ma->GetFloat("_Emission"), 0);
  Run(0.5f);  // 0.7 s: the second starts at (0.5)^0.4 = 0.758 s
  EXPECT_FLOAT_EQ(mb->GetFloat("_Emission"), 0);
  Run(0.2f);
  EXPECT_GT(mb->GetFloat("_Emission"), 0);
  Run(0.5f);
  EXPECT_FLOAT_EQ(ma->GetFloat("_Emission"), 1);
  EXPECT_FLOAT_EQ(mb->GetFloat("_Emission"), 1);
}

TEST_F(LevelFlowTest, SecondCountReplacesTheFirst) {
  BackWall(Mat(kCoral));
  auto targets = Targets(2);
  auto* progress = Progress();
  Frame();
  GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
  EXPECT_EQ(progress->numTargetsLeft(), 2);
  targets[1]->gameObject()->SetActive(false);
  GameEvents::Invoke(GameEvents::OnQuoteTweenOutFinished());
  EXPECT_EQ(progress->numTargetsLeft(), 1);
  progress->SetNumTargetsLeft(-2);
  Removed(targets[0]);
  EXPECT_EQ(completed.times.size(), 1u);
}

TEST_F(LevelFlowTest, TutorialStageAddsTheNextStagesTargetsInsteadOfCompleting) {
  BackWall(Mat(kCoral));
  auto first = Targets(1);
  auto* tutorial = GameObject::Create("Tutorial")->AddComponent<TutorialController>();
  tutorial->_Stages.resize(3);
  GameObject* container = GameObject::Create("Stage2");
  for (int i = 0; i < 4; ++i) {
    RemovalTarget* t = Target("S" + std::to_string(i), Mat(kTeal), Vector3(0, 0, 20 + i));
    t->transform()->SetParent(container->transform());
    if (i < 2) t->gameObject()->SetActive(false);
  }
  tutorial->_Stages[1]._Container = container;
  auto* progress = Progress();
  Frame();
  progress->SetNumTargetsLeft(1);
  Removed(first[0]);
  EXPECT_EQ(progress->numTargetsLeft(), 4);
  EXPECT_TRUE(completed.times.empty());
  EXPECT_EQ(log.Count("Tutorial stage 1 of 3 finished: adding 4 targets of the next stage (inactive ones included)"),
            1u);
  // In the last stage the level completes.
  tutorial->_currentStageIndex = 2;
  progress->SetNumTargetsLeft(1);
  Removed(first[0]);
  EXPECT_EQ(completed.times.size(), 1u);
}

TEST_F(LevelFlowTest, WinChordCompletesWithoutRegisteringOnce) {
  auto* progress = Progress();
  Frame();
  progress->SetNumTargetsLeft(3);
  auto* input = InputSystem::Current();
  for (KeyCode k : {KeyCode::W, KeyCode::I}) input->Push(InputEvent::KeyEvent(InputEventType::KeyDown, k));
  Run(0.1f);
  EXPECT_EQ(progress->numTargetsLeft(), 3) << "two keys are not the chord";
  input->Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::N));
  Frame();
  EXPECT_EQ(progress->numTargetsLeft(), 0);
  EXPECT_EQ(log.Count("Can't find PostProcessingController."), 1u);
  Run(4.1f);  // still held
  EXPECT_TRUE(completed.times.empty());
  EXPECT_EQ(animationFinished.times.size(), 1u);
  EXPECT_EQ(log.Count("Can't find PostProcessingController."), 1u);
}

TEST_F(LevelFlowTest, LogActiveTargetsListsTheActiveOnes) {
  BackWall(Mat(kCoral));
  Targets(2);
  auto* progress = Progress();
  Frame();
  progress->SetNumTargetsLeft(5);
  progress->LogActiveTargetsRequested();
  EXPECT_TRUE(log.Contains("Level has 2 (5 seen) removal targets:"));
  EXPECT_TRUE(log.Contains("\tT0"));
  EXPECT_TRUE(log.Contains("\tT1"));
}

// ---- fail observer ------------------------------------------------------------------

struct FailCase {
  const char* name;
  bool secondPossible, thirdPossible;
  bool failed;
};

class LevelFailTest : public LevelFlowTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LevelFailTest, FailsWhenNoRemainingTargetCanBeRemoved) {
  const FailCase& c = GetParam();
  BackWall(Mat(kCoral));
  GameObject* teal = Wall("TealSurface", Vector3(0, 0, 40), Vector3(1), Mat(kTeal));
  GameObject* coral = Wall("CoralSurface", Vector3(2, 0, 40), Vector3(1), Mat(kCoral));
  auto targets = Targets(3);
  auto groupOf = [](GameObject* go) {
    ReceiverGroup g;
    g.receivers.emplace_back(go->GetComponent<Renderer>());
    return g;
  };
  targets[0]->receiverGroups = {groupOf(teal)};
  targets[1]->receiverGroups = {groupOf(c.secondPossible ? teal : coral)};
  targets[2]->receiverGroups = {groupOf(c.thirdPossible ? teal : coral)};
  // The first target really blends, with a teal patch behind it.
  Wall("Patch", Vector3(0, -2, 3), Vector3(2, 1.4f, 0.5f), Mat(kTeal));
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  for (int i = 0; i < 60 && targets[0]->IsActive(); ++i) Frame();
  ASSERT_FALSE(targets[0]->IsActive());
  ASSERT_TRUE(targets[1]->IsActive() && targets[2]->IsActive());
  // The verdict waits until the removal's receivers have taken their colour.
  EXPECT_EQ(log.Count("LevelFailed"), 0u) << c.name;
  Run(LevelFailObserver::kVerdictDelay + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), c.failed ? 1u : 0u) << c.name;
  log.Clear();
  Removed(targets[1]);
  Run(LevelFailObserver::kVerdictDelay + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), c.failed ? 1u : 0u) << c.name;
  log.Clear();
  Removed(targets[2]);  // the last one: complete, not failed
  Run(LevelFailObserver::kVerdictDelay + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), 0u) << c.name;
}

TEST_F(LevelFlowTest, AVerdictStillPendingWhenTheLevelCompletesIsDropped) {
  BackWall(Mat(kCoral));
  GameObject* coral = Wall("CoralSurface", Vector3(2, 0, 40), Vector3(1), Mat(kCoral));
  auto targets = Targets(2);
  for (RemovalTarget* t : targets) {
    ReceiverGroup g;
    g.receivers.emplace_back(coral->GetComponent<Renderer>());
    t->receiverGroups = {g};
    t->set_enabled(false);  // removed by hand below
  }
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  Frame();
  Removed(targets[0]);
  Removed(targets[1]);  // completes before the first verdict is due
  Run(LevelFailObserver::kVerdictDelay + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelFailTest,
                         ::testing::Values(FailCase{"both_stuck", false, false, true},
                                           FailCase{"one_possible", false, true, false},
                                           FailCase{"both_possible", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, FailObserverStaysIdleWhenATargetHasNoReceivers) {
  BackWall(Mat(kCoral));
  auto targets = Targets(3);
  targets[0]->receiverGroups = {ReceiverGroup{}};
  targets[2]->receiverGroups = {ReceiverGroup{}};
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  Frame();
  EXPECT_TRUE(log.Contains("T1 does not have any receivers. Not checking for level failed state."));
  Removed(targets[0]);
  EXPECT_EQ(log.Count("LevelFailed"), 0u);
}
