// Level start, progress count, completion timeline, debug chord, tutorial
// stages and the fail observer.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Preferences.h"
#include "engine/core/Time.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/core/Utils.h"
#include "game/effects/PostProcessingController.h"
#include "game/level/GameController.h"
#include "game/level/LevelFailObserver.h"
#include "game/level/LevelProgressController.h"
#include "game/level/LevelStartController.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/MenuLevelItem.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// 0.2 and 0.6 of 255 are 51 and 153, which is the #339999 expected in the target list's log lines.
const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);

// Keeps the game time of each call, so the size tells how often an event came and the entries tell
// when.
struct Counter {
  std::vector<float> times;
  void On() { times.push_back(Time::time()); }
};

}  // namespace

// Adds to the room a record of the three events that mark a level's course: the end of the start
// delay, the registered completion and the end of its animation. The tests drive a level by frames
// or by raising events and then read these records.
class LevelFlowTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    subscriptions.push_back(GameEvents::OnLevelInitializeDelayFinished.Listen(&initialized, &Counter::On));
    subscriptions.push_back(GameEvents::OnLevelCompleteRegistered.Listen(&completed, &Counter::On));
    subscriptions.push_back(GameEvents::OnLevelCompleteAnimationFinished.Listen(&animationFinished, &Counter::On));
  }
  void TearDown() override {
    // Ends the listening before the room is taken down, so nothing raised during the teardown is
    // recorded.
    subscriptions.clear();
    RoomFixture::TearDown();
  }
  // Targets that never blend (in front of a coral wall).
  std::vector<RemovalTarget*> Targets(int n) {
    // The heights step by 1.5 from -2: T0 at -2, T1 at -0.5, T2 at 1. Tests below rely on these
    // places, for a patch behind T0 and for the logged positions.
    std::vector<RemovalTarget*> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(Target("T" + std::to_string(i), Mat(kTeal), Vector3(0, 1.5f * i - 2, 0)));
    return out;
  }
  // Announces a removal as a target does.
  static void Removed(RemovalTarget* t) {
    // Two events go out: one carries the target and its receivers, the other has no parameters and
    // is the one the progress count needs. The cast is there because the event takes the set as
    // non-const. The target itself is not dissolved.
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, t,
                       const_cast<ReceiverSet&>(t->currentReceiverRenderers()));
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
  }
  LevelProgressController* Progress() {
    return GameObject::Create("Progress")->AddComponent<LevelProgressController>();
  }
  // Declared before the subscriptions, so they are destroyed after them and no handle is left
  // pointing at a dead counter.
  Counter initialized, completed, animationFinished;
  std::vector<engine::Subscription> subscriptions;
};

TEST_F(LevelFlowTest, StartDelayRaisesInitializeOnceAfterTwoAndAHalfSeconds) {
  GameObject::Create("Start")->AddComponent<LevelStartController>();
  // Twice the delay, so a second raise would show up in the count.
  Run(5);
  ASSERT_EQ(initialized.times.size(), 1u);
  // The event can only fall on a frame, hence a tolerance of one and a half frames at 60 a second.
  EXPECT_NEAR(initialized.times[0], 2.5f, 1.5f / 60);
}

TEST_F(LevelFlowTest, CountsActiveTargetsAndCompletesOnTheLastRemoval) {
  BackWall(Mat(kCoral));
  auto targets = Targets(3);
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  // The target's own active flag stays on; it is the inactive parent that keeps it out of the
  // count of 3.
  Target("Inactive", Mat(kTeal))->transform()->SetParent(hidden->transform());
  auto* progress = Progress();
  GameObject::Create("Start")->AddComponent<LevelStartController>();
  Run(2.6f);
  ASSERT_EQ(progress->numTargetsLeft(), 3);
  Removed(targets[0]);
  Removed(targets[1]);
  EXPECT_EQ(progress->numTargetsLeft(), 1);
  EXPECT_TRUE(completed.times.empty());
  // This speed must come back after the completion: it drops to 0 at once, is part of the way up
  // after 1 s and is back at 0.4 after 2.05 s.
  orbit->autoSpeedX = 0.4f;
  const float t0 = Time::time();
  Removed(targets[2]);
  // Registered within the call that removes the last target, while the animation's end follows 4 s
  // later.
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
  // Just short of the 4 s nothing may have come; the next 0.1 s steps over the mark.
  EXPECT_TRUE(animationFinished.times.empty());
  Run(0.1f);
  ASSERT_EQ(animationFinished.times.size(), 1u);
  EXPECT_NEAR(animationFinished.times[0] - t0, 4.0f, 1.5f / 60);
  EXPECT_EQ(completed.times.size(), 1u);
  // A level completes once: a further removal takes nothing.
  Removed(targets[0]);
  EXPECT_EQ(progress->numTargetsLeft(), 0);
  // Longer than the 4 s timeline, so a second completion would have had time to finish and be
  // counted.
  Run(4.1f);
  EXPECT_EQ(completed.times.size(), 1u);
  EXPECT_EQ(animationFinished.times.size(), 1u);
}

// The bloom controller, where the scene has one, joins the completion; the
// line about it is written only where it has none.
struct CountingBloom : PostProcessingController {
  int swells = 0;
  // Only counts and does not call the base class, so the test needs no bloom set up in the scene.
  void FadeInBloom() override { ++swells; }
};

TEST_F(LevelFlowTest, CompletionSwellsTheBloomOfTheScene) {
  auto* bloom = GameObject::Create("PostProcessing")->AddComponent<CountingBloom>();
  auto* progress = Progress();
  Frame();
  progress->SetNumTargetsLeft(1);
  // The event without parameters is enough to take one from the count; no target has to exist.
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
  EXPECT_EQ(bloom->swells, 1);
  EXPECT_EQ(log.Count("Can't find PostProcessingController."), 0u);
}

// Two renderers share the wave, each starting at its own moment and rising to an emission of 1.
// The checks fall at 0.2, 0.7, 0.9 and 1.4 s after the completion.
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
  // At 1.4 s the second renderer has had about 0.64 s since its start at 0.758 s, so a single rise
  // may take no longer than that.
  EXPECT_FLOAT_EQ(ma->GetFloat("_Emission"), 1);
  EXPECT_FLOAT_EQ(mb->GetFloat("_Emission"), 1);
}

TEST_F(LevelFlowTest, SecondCountReplacesTheFirst) {
  BackWall(Mat(kCoral));
  auto targets = Targets(2);
  auto* progress = Progress();
  Frame();
  // Raised by hand, which spares the 2.5 s wait of a start controller.
  GameEvents::Invoke(GameEvents::OnLevelInitializeDelayFinished);
  EXPECT_EQ(progress->numTargetsLeft(), 2);
  // Switched off without a removal event, so the count stays at 2 until the next count is taken.
  targets[1]->gameObject()->SetActive(false);
  GameEvents::Invoke(GameEvents::OnQuoteTweenOutFinished());
  // 1 and not 3: the second count starts over instead of adding to the first.
  EXPECT_EQ(progress->numTargetsLeft(), 1);
  // A count below 1 has nothing left to take: no completion.
  progress->SetNumTargetsLeft(-2);
  Removed(targets[0]);
  EXPECT_EQ(progress->numTargetsLeft(), -2);
  EXPECT_TRUE(completed.times.empty());
}

TEST_F(LevelFlowTest, TutorialStageAddsTheNextStagesTargetsInsteadOfCompleting) {
  BackWall(Mat(kCoral));
  auto first = Targets(1);
  auto* tutorial = GameObject::Create("Tutorial")->AddComponent<TutorialController>();
  // Only the second of the three stages gets a container below, as it is the only one whose
  // targets are added.
  tutorial->_Stages.resize(3);
  GameObject* container = GameObject::Create("Stage2");
  for (int i = 0; i < 4; ++i) {
    RemovalTarget* t = Target("S" + std::to_string(i), Mat(kTeal), Vector3(0, 0, 20 + i));
    t->transform()->SetParent(container->transform());
    // Two of the four targets are inactive when the stage is added, and the expected 4 includes
    // them. An ordinary count would leave them out.
    if (i < 2) t->gameObject()->SetActive(false);
  }
  tutorial->_Stages[1]._Container = container;
  auto* progress = Progress();
  Frame();
  // The removal takes the count from 1 to 0, and the four targets of the next stage bring it to 4
  // before a completion can be registered.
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
  // Outlasts the 4 s completion while the chord stays down, which shows that holding it does not
  // start another one.
  Run(4.1f);  // still held
  // The chord runs the animation but leaves out the registered completion, the event on which
  // progress is saved.
  EXPECT_TRUE(completed.times.empty());
  EXPECT_EQ(animationFinished.times.size(), 1u);
  EXPECT_EQ(log.Count("Can't find PostProcessingController."), 1u);
}

// One line a target still in play: its name, colour, place and how its last
// check went; a removed target is left out.
TEST_F(LevelFlowTest, LogActiveTargetsListsTheActiveOnes) {
  BackWall(Mat(kCoral));
  std::vector<RemovalTarget*> targets = Targets(3);
  auto* progress = Progress();
  Frame();
  // Different from the three targets in the room, so the two numbers of the line can be told
  // apart: 3 are found active, 5 is the count that was set.
  progress->SetNumTargetsLeft(5);
  progress->LogActiveTargetsRequested();
  EXPECT_TRUE(log.Contains("Level has 3 (5 seen) removal targets:"));
  EXPECT_TRUE(log.Contains("\tT0: colour #339999, at (0.00, -2.00, 0.00), last check not checked yet"));
  Run(1);  // still: the targets check, in front of coral
  // Hidden and destroyed without a removal event, so the second number stays at 5 while the first
  // falls to 2.
  targets[2]->HideAfterRemovalInternal();
  GameObject::Destroy(targets[2]->gameObject());
  Frame();
  // The first listing named T2, so without this the last check would find that old line.
  log.Clear();
  progress->LogActiveTargetsRequested();
  EXPECT_TRUE(log.Contains("Level has 2 (5 seen) removal targets:"));
  EXPECT_TRUE(
      log.Contains("\tT1: colour #339999, at (0.00, -0.50, 0.00), last check does not blend (0 of 3 points "
                   "looked at see its colour)"))
      << log.Texts(LogLevel::Info).back();
  EXPECT_FALSE(log.ContainsSubstring("\tT2"));
}

// A scene asks for the list through a binding, as a development room's
// button does.
TEST_F(LevelFlowTest, LogActiveTargetsCanBeBoundInAScene) {
  // The button refers to the level object by its id within the same document, and names the
  // component and the method as text.
  const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
    {"name": "Level", "id": "level", "components": [{"type": "LevelProgressController"}]},
    {"name": "LogButton", "components": [{"type": "RectTransform"}, {"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "#level"}, "component": "LevelProgressController", "method": "LogActiveTargetsRequested"}
    ]}}]}]})");
  int errors = 0;
  SceneManagerInternal::SetActiveScene(rt.scenes(), SceneLoader::LoadFromJson(doc, "Bound", "test", "", &errors));
  // Checked before the click, so a document that did not load properly is told apart from a click
  // that had no effect.
  EXPECT_EQ(errors, 0);
  Frame();
  GameObject* button = GameObject::Find("LogButton");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->GetComponent<Button>()->Click());
  EXPECT_TRUE(log.Contains("Level has 0 (0 seen) removal targets:"));
}

// ---- fail observer ------------------------------------------------------------------

struct FailCase {
  const char* name;
  // Whether that target's only receiver is teal like the target itself, and so could still hide
  // it, or coral, which never can.
  bool secondPossible, thirdPossible;
  bool failed;
};

// Takes the parameter interface alone, since TestWithParam would bring in a second ::testing::Test
// base beside the one from the room.
class LevelFailTest : public LevelFlowTest, public ::testing::WithParamInterface<FailCase> {};

// Follows three removals in a row: the first happens for real, the other two are announced. After
// each one the verdict is read once its delay is over.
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
  // The first target always has a teal receiver, so whether the level fails depends on the other
  // two.
  targets[0]->receiverGroups = {groupOf(teal)};
  targets[1]->receiverGroups = {groupOf(c.secondPossible ? teal : coral)};
  targets[2]->receiverGroups = {groupOf(c.thirdPossible ? teal : coral)};
  // The first target really blends, with a teal patch behind it.
  Wall("Patch", Vector3(0, -2, 3), Vector3(2, 1.4f, 0.5f), Mat(kTeal));
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  // Gives the target up to 60 frames to notice the patch, and stops at the frame in which it goes,
  // so the verdict is still to come.
  for (int i = 0; i < 60 && targets[0]->IsActive(); ++i) Frame();
  ASSERT_FALSE(targets[0]->IsActive());
  ASSERT_TRUE(targets[1]->IsActive() && targets[2]->IsActive());
  // The verdict waits until the removal's receivers have taken their colour.
  EXPECT_EQ(log.Count("LevelFailed"), 0u) << c.name;
  Run(LevelFailObserver::VerdictDelay(targets[0]) + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), c.failed ? 1u : 0u) << c.name;
  // The log is emptied before each further removal, so each count belongs to one verdict only.
  log.Clear();
  Removed(targets[1]);
  Run(LevelFailObserver::VerdictDelay(targets[0]) + 0.1f);
  // Only the third target is left to judge here. With both stuck it is coral and the level fails
  // again; in the other two cases it is teal.
  EXPECT_EQ(log.Count("LevelFailed"), c.failed ? 1u : 0u) << c.name;
  log.Clear();
  Removed(targets[2]);  // the last one: complete, not failed
  Run(LevelFailObserver::VerdictDelay(targets[0]) + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), 0u) << c.name;
}

TEST_F(LevelFlowTest, AVerdictStillPendingWhenTheLevelCompletesIsDropped) {
  BackWall(Mat(kCoral));
  // A coral receiver can never hide a teal target, so the first removal would bring a failed
  // verdict if it were not dropped.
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
  // Both removals come in the same frame. The room has no progress controller, so the observer has
  // to learn of the end from the removals themselves.
  Removed(targets[1]);  // completes before the first verdict is due
  Run(LevelFailObserver::VerdictDelay(targets[0]) + 0.1f);
  EXPECT_EQ(log.Count("LevelFailed"), 0u);
}

// One target that can still be removed is enough to keep the level going, so only the first case
// fails. The names become part of the test names, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LevelFailTest,
                         ::testing::Values(FailCase{"both_stuck", false, false, true},
                                           FailCase{"one_possible", false, true, false},
                                           FailCase{"both_possible", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, FailObserverStaysIdleWhenATargetHasNoReceivers) {
  BackWall(Mat(kCoral));
  auto targets = Targets(3);
  // The first and third targets hold a group with nothing in it, the second has no group at all,
  // and the line names the second.
  targets[0]->receiverGroups = {ReceiverGroup{}};
  targets[2]->receiverGroups = {ReceiverGroup{}};
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  Frame();
  EXPECT_TRUE(log.Contains("T1 does not have any receivers. Not checking for level failed state."));
  Removed(targets[0]);
  EXPECT_EQ(log.Count("LevelFailed"), 0u);
}

// ---- the flow of a level from its start to the next scene ---------------------------

// Targets removed for real (their patch of colour appears behind them at the
// step's time), announcements without a target, the win chord; with or
// without a game controller in the run and a menu scene in the game.
struct FlowStep {
  enum Kind { Remove, Announce, Chord } kind;
  // The steps of a case must be in order of time, because the loop walks the list with a single
  // index and waits for the next one.
  float at;  // seconds after the level's start
  // Read for a Remove step only.
  int target = 0;
};

struct FlowCase {
  const char* name;
  int targets;  // good ones, each with a patch to be removed onto
  // They are placed after the good ones, so target indices below `targets` are the removable ones.
  int broken;   // targets whose renderer has no material
  std::vector<FlowStep> steps;
  bool controller;  // a game controller lists this level and a "Next" one
  bool menu;        // the game has a "Menu" scene
  int wantCompleted, wantAnimationFinished;
  // The names of the scenes asked for during the run, in order; one name means one load.
  std::vector<std::string> wantLoads;
  bool wantSaved;
};

class LevelFlowCaseTest : public LevelFlowTest, public ::testing::WithParamInterface<FlowCase> {
 protected:
  void TearDown() override {
    // These static pointers outlast the run. Cleared, they cannot show a later test without a
    // controller the level list of this one.
    GameController::_levels = nullptr;
    GameController::_tutorials = nullptr;
    LevelFlowTest::TearDown();
  }
};

// Plays a timed list of steps against a level made of its start, progress and fail components. It
// then compares the events, the scenes loaded and the saved key with what the case wants.
TEST_P(LevelFlowCaseTest, CompletesOnceAndOpensOneScene) {
  const FlowCase& c = GetParam();
  std::vector<std::string> loads;
  // Each scene counts as existing except the menu, which depends on the case. That decides where a
  // level without a controller goes next.
  rt.scenes().sceneExists = [&c](const std::string& name) { return name != "Menu" || c.menu; };
  // Notes the name and hands back an empty scene, so no files are needed and nothing in the new
  // scene can raise further events.
  rt.scenes().SetLoader([&loads](const SceneRequest& r) {
    loads.push_back(r.name);
    return std::make_unique<Scene>(r.name);
  });
  const std::string level = rt.scenes().activeSceneName();
  Provider(Mat(kCoral));
  BackWall(Mat(kCoral));
  std::vector<RemovalTarget*> targets;
  std::vector<GameObject*> patches;
  for (int i = 0; i < c.targets + c.broken; ++i) {
    // Targets stand 1 apart and the patches are 0.9 wide, so neighbouring patches do not touch and
    // each one serves its own target.
    const float x = -2 + 1.0f * static_cast<float>(i);
    RemovalTarget* t = Target("T" + std::to_string(i), Mat(kTeal), Vector3(x, 0, 0), nullptr, Vector3(0.6f));
    GameObject* patch = Wall("P" + std::to_string(i), Vector3(x, 0, 3), Vector3(0.9f, 0.9f, 0.5f), Mat(kTeal));
    // Hidden until its Remove step; once shown, the target in front of it blends and goes by
    // itself.
    patch->SetActive(false);
    ReceiverGroup g;
    g.receivers.emplace_back(patch->GetComponent<Renderer>());
    t->receiverGroups = {g};
    // Taken away before the first frame, so the target finds no material when it prepares.
    if (i >= c.targets) t->gameObject()->GetComponent<MeshRenderer>()->SetSharedMaterial(nullptr);
    targets.push_back(t);
    patches.push_back(patch);
  }
  GameObject* level_ = GameObject::Create("Level");
  level_->AddComponent<LevelStartController>();
  auto* progress = level_->AddComponent<LevelProgressController>();
  level_->AddComponent<LevelFailObserver>();
  if (c.controller) {
    // Lists the level under test first, so the scene that follows it is "Next".
    auto* gc = GameObject::Create("Game")->AddComponent<GameController>();
    SceneField here, next;
    here.m_SceneName = level;
    next.m_SceneName = "Next";
    gc->levels = {{here, {}}, {next, {}}};
  }
  auto* input = InputSystem::Current();
  size_t step = 0;
  // Enough for the slowest case: a last removal at 3.5 s, 4 s of animation and the controller's
  // 1.5 s fade end at about 9 s, which leaves time for an unwanted second load to show.
  while (Time::time() < 12) {
    while (step < c.steps.size() && Time::time() >= c.steps[step].at) {
      const FlowStep& s = c.steps[step++];
      if (s.kind == FlowStep::Remove) patches[static_cast<size_t>(s.target)]->SetActive(true);
      if (s.kind == FlowStep::Announce) GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
      if (s.kind == FlowStep::Chord) {
        for (KeyCode k : {KeyCode::W, KeyCode::I, KeyCode::N})
          input->Push(InputEvent::KeyEvent(InputEventType::KeyDown, k));
        // One frame with all three keys down lets the chord be seen; the keys are then released so
        // that it is not held for the rest of the run.
        Frame();
        for (KeyCode k : {KeyCode::W, KeyCode::I, KeyCode::N})
          input->Push(InputEvent::KeyEvent(InputEventType::KeyUp, k));
      }
    }
    // The window of 0.02 s is wider than a frame of 1/60 s, so at least one frame falls into it,
    // soon after the count at 2.5 s. For the case with a removal at 0.5 s, 3 - 1 = 2 targets are
    // expected.
    if (Time::time() > 2.6f && Time::time() < 2.62f) {
      const int early = static_cast<int>(std::count_if(
          c.steps.begin(), c.steps.end(), [](const FlowStep& s) { return s.kind == FlowStep::Remove && s.at < 2; }));
      EXPECT_EQ(progress->numTargetsLeft(), c.targets - early) << "the count takes only targets still to be removed";
    }
    Frame();
  }
  EXPECT_EQ(completed.times.size(), static_cast<size_t>(c.wantCompleted));
  EXPECT_EQ(animationFinished.times.size(), static_cast<size_t>(c.wantAnimationFinished));
  EXPECT_EQ(loads, c.wantLoads);
  // An absent key reads as 0, so a case without a registered completion expects nothing to be
  // stored.
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::GetLevelCompletedKey(level), 0), c.wantSaved ? 1 : 0);
  EXPECT_EQ(log.Count("LevelFailed"), 0u);
  for (int i = c.targets; i < c.targets + c.broken; ++i)
    EXPECT_EQ(log.Count("RemovalTarget T" + std::to_string(i) +
                        " needs a mesh filter with a mesh and a mesh renderer with a material"),
              1u);
}

using S = FlowStep;
// In the first case two targets are counted at 2.5 s and removed at 3 and 3.5 s. With neither a
// controller nor a menu, the level's own scene, "Untitled", is then loaded again.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelFlowCaseTest,
    ::testing::Values(
        // A removal in the first 2.5 s is not counted and completes nothing.
        FlowCase{"removal_before_the_count",
                 3,
                 0,
                 {{S::Remove, 0.5f, 0}, {S::Remove, 3, 1}, {S::Remove, 3.5f, 2}},
                 false,
                 false,
                 1,
                 1,
                 {"Untitled"},
                 true},
        // Removals announced after the completion take nothing.
        FlowCase{"removals_after_completion",
                 2,
                 0,
                 {{S::Remove, 3, 0}, {S::Remove, 3.5f, 1}, {S::Announce, 4.5f}, {S::Announce, 5}, {S::Announce, 8}},
                 true,
                 false,
                 1,
                 1,
                 {"Next"},
                 true},
        // The win chord completes without recording; a later removal adds nothing.
        FlowCase{"chord_then_removal",
                 2,
                 0,
                 {{S::Chord, 3}, {S::Remove, 3.5f, 0}, {S::Announce, 4}},
                 true,
                 false,
                 0,
                 1,
                 {"Next"},
                 false},
        // Targets that cannot prepare are not counted and fail nothing.
        FlowCase{"broken_targets_not_counted",
                 2,
                 2,
                 {{S::Remove, 3, 0}, {S::Remove, 3.5f, 1}},
                 false,
                 false,
                 1,
                 1,
                 {"Untitled"},
                 true},
        // A level started on its own opens the menu once there is one.
        FlowCase{"alone_with_a_menu", 1, 0, {{S::Remove, 3, 0}}, false, true, 1, 1, {"Menu"}, true},
        FlowCase{"alone_chord", 1, 0, {{S::Chord, 3}}, false, true, 0, 1, {"Menu"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The fail verdict waits for the removed target's own colour change: a target
// whose spread lasts 3.5 s makes another one removable only then.
struct VerdictCase {
  const char* name;
  float dissolve;       // _DissolveAnimationDuration of the removed target
  // If false, the other target's receiver is a wall that stays teal.
  bool otherCanFollow;  // the other target's receivers take the new colour
};

class VerdictTimingTest : public LevelFlowTest, public ::testing::WithParamInterface<VerdictCase> {};

// The first target hides against a teal patch and then turns it coral. The coral second target
// becomes removable only through that change, so a verdict given too early would wrongly call the
// level failed.
TEST_P(VerdictTimingTest, JudgesOnceTheColoursHaveSettled) {
  const VerdictCase& c = GetParam();
  const Color ivory(0.9f, 0.9f, 0.85f);
  Provider(Mat(ivory));
  BackWall(Mat(ivory));
  GameObject* patch = Wall("Patch", Vector3(0, -2, 3), Vector3(2, 1.4f, 0.5f), Mat(kTeal));
  GameObject* elsewhere = Wall("Elsewhere", Vector3(0, 0, 40), Vector3(1), Mat(kTeal));
  RemovalTarget* first = Target("First", Mat(kTeal), Vector3(0, -2, 0));
  first->_DissolveAnimationDuration = c.dissolve;
  // The colour to spread is read from this child's renderer, so the object needs a material but no
  // mesh.
  GameObject* band = GameObject::Create("Band");
  band->transform()->SetParent(first->transform());
  band->AddComponent<MeshRenderer>()->SetSharedMaterial(Mat(kCoral));
  first->nextColorReference = band;  // the patch turns coral
  // Coral before an ivory wall, so it does not blend by itself and is still there when the verdict
  // is given.
  RemovalTarget* second = Target("Second", Mat(kCoral), Vector3(0, 2, 0));
  for (auto [t, go] : {std::pair{first, patch}, std::pair{second, c.otherCanFollow ? patch : elsewhere}}) {
    ReceiverGroup g;
    g.receivers.emplace_back(go->GetComponent<Renderer>());
    t->receiverGroups = {g};
  }
  GameObject::Create("Fail")->AddComponent<LevelFailObserver>();
  for (int i = 0; i < 60 && first->IsActive(); ++i) Frame();
  ASSERT_FALSE(first->IsActive());
  const float t0 = Time::time();
  // The wait grows with the case's own dissolve time, so a verdict on a fixed delay would come too
  // soon for the long spreads.
  const float settled = 0.4f + c.dissolve + RemovalTarget::ExtraDissolveAnimationDuration;
  while (Time::time() < t0 + settled) Frame();
  EXPECT_EQ(log.Count("LevelFailed"), 0u) << "judged before the colours settled";
  Run(1);
  EXPECT_EQ(log.Count("LevelFailed"), c.otherCanFollow ? 0u : 1u);
  // The patch has really taken the new colour, so in the stuck case the failure is due to the
  // second target's receiver and not to a spread that never ended.
  EXPECT_EQ(Utils::GetColor(*patch->GetComponent<Renderer>()->sharedMaterial()), kCoral);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerdictTimingTest,
                         ::testing::Values(VerdictCase{"default_spread", 1.5f, true},
                                           VerdictCase{"long_spread", 3.0f, true},
                                           VerdictCase{"long_spread_stuck", 3.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The completion drift follows the same path at any frame rate.
TEST_F(LevelFlowTest, CompletionDriftIsTheSameAtAnyFrameRate) {
  // Runs a whole completion at one frame rate in a runtime of its own and returns the camera's
  // position at each of the first five seconds.
  auto path = [](float fps) {
    Runtime run;
    EngineServices::Install(run);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->AddComponent<Camera>();
    auto* o = cam->AddComponent<CameraMouseOrbit>();
    // Off at first, so the completion is what sets the camera moving.
    o->autoMovement = false;
    o->distanceHorizontal = o->distanceVertical = 24;
    o->autoSpeedX = 0.2f;
    o->autoSpeedY = 0.05f;
    o->autoSpeedDistance = -0.01f;
    o->SetRotation(30, 40);
    auto* progress = GameObject::Create("Progress")->AddComponent<LevelProgressController>();
    run.Step(1 / fps);
    progress->SetNumTargetsLeft(1);
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggeredNoParams);
    std::vector<Vector3> at;
    const double t0 = Time::timeAsDouble();
    // Each second ends a quarter of a frame early, about 0.004 s at 60 frames a second. Rounding
    // in the summed time then cannot add a frame, and each rate is sampled after the same stretch
    // of time.
    for (int second = 1; second <= 5; ++second) {
      while (Time::timeAsDouble() - t0 < second - 0.25 / fps) run.Step(1 / fps);
      at.push_back(cam->transform()->position());
    }
    return at;
  };
  // The path at 60 frames a second is the reference; one rate below it and one above it must stay
  // within 0.05 units at each second.
  std::vector<Vector3> at60 = path(60);
  for (float fps : {30.0f, 144.0f}) {
    std::vector<Vector3> other = path(fps);
    for (size_t i = 0; i < at60.size(); ++i)
      EXPECT_LT(glm::length(other[i] - at60[i]), 0.05f) << fps << " fps, second " << i + 1;
  }
}
