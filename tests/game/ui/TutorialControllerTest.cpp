// Tutorials: stages solved by real removals, the camera moving between them,
// the next stage popping in, solved stages cleared away, the count the level
// completes on, the completion record, and the scene each mode opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Preferences.h"
#include "engine/core/Time.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/RoomFixture.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/level/GameController.h"
#include "game/level/LevelProgressController.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/MenuLevelItem.h"
#include "game/ui/TutorialCompletionPersistence.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// Plays tutorials in a test room, then checks which scene follows a finished one. The first
// fixture builds three stages and solves them by painting the wall behind a target in the target's
// colour, so solving runs through the game's own removal. A recorder listens to the stage and
// level events, and game time is stepped to just before and just after each expected change. The
// second fixture skips the play: it raises the event that ends the completion and looks at the
// active scene one step later.
const Color kTeal(0.2f, 0.6f, 0.6f, 1);
const Color kCoral(0.9f, 0.4f, 0.3f, 1);
const Color kUsed(0.85f, 0.85f, 0.8f, 1);

SceneField Field(const std::string& name) {
  SceneField f;
  f.m_SceneName = name;
  return f;
}

// Keeps the stage numbers in the order they arrive, so a stage solved twice or out of turn shows
// up in the comparison.
struct Recorder {
  std::vector<int> solved;
  int completed = 0;
  void Solved(int32_t i) { solved.push_back(i); }
  void Completed() { ++completed; }
};

// Three stages: stage 0 holds one target, stage 1 two, stage 2 one. Each
// target stands in front of its own coral wall and blends once the test paints
// that wall teal.
class TutorialTest : public RoomFixture {
 protected:
  void SetUp() override {
    RoomFixture::SetUp();
    Provider(Mat(kUsed));
    BackWall(Mat(kCoral));
    // Listening starts before the level and the tutorial exist, so no event of theirs is missed.
    subscriptions_.push_back(GameEvents::OnTutorialStageSolved.Listen(&rec, &Recorder::Solved));
    subscriptions_.push_back(GameEvents::OnLevelCompleteRegistered.Listen(&rec, &Recorder::Completed));
    progress = GameObject::Create("Level")->AddComponent<LevelProgressController>();
    GameObject::Create("Record")->AddComponent<TutorialCompletionPersistence>();
    tutorial = GameObject::Create("Tutorial")->AddComponent<TutorialController>();
    // The last two numbers are the stage's camera distances, and 0 means keep the present ones.
    // Stage 2 alone asks for its own, 12 and 14, along with a focus moved to x = 0.5.
    Stage({{-1.5f, 3}}, Vector3(0), 0, 0);
    Stage({{-1.5f, 0}, {1.5f, 0}}, Vector3(0), 0, 0);
    Stage({{1.5f, -3}}, Vector3(0.5f, 0, 0), 12, 14);
  }
  void TearDown() override { RoomFixture::TearDown(); }
  void Stage(const std::vector<Vector2>& at, Vector3 focus, float dh, float dv) {
    // The count of stages so far is the new stage's index, which goes into the names: the second
    // target of stage 1 is T1_1.
    const int s = static_cast<int>(tutorial->_Stages.size());
    GameObject* c = GameObject::Create("Stage" + std::to_string(s));
    GameObject* f = GameObject::Create("Focus" + std::to_string(s));
    f->transform()->SetPosition(focus);
    TutorialStage stage;
    stage._Container = Handle<GameObject>(c);
    stage._CameraFocus = Handle<Transform>(f->transform());
    stage.distanceHorizontal = dh;
    stage.distanceVertical = dv;
    tutorial->_Stages.push_back(stage);
    targets.emplace_back();
    for (Vector2 p : at) {
      std::string name = "T" + std::to_string(s) + "_" + std::to_string(targets.back().size());
      RemovalTarget* t = Target(name, Mat(kTeal), Vector3(p.x, p.y, 0));
      // The target belongs to the stage's container and so pops in and goes away with it. Its wall
      // is left out of the container and stays in the room.
      t->transform()->SetParent(c->transform());
      walls[t] = Wall(name + "Wall", Vector3(p.x, p.y, 3), Vector3(1.6f, 1.6f, 1), Mat(kCoral));
      targets.back().push_back(t);
    }
  }
  // Paints the target's wall its colour and runs until it is removed.
  void Remove(RemovalTarget* t) {
    walls[t]->GetComponent<Renderer>()->material()->SetColor("_Color", kTeal);
    // The limit keeps a target that never blends from hanging the test.
    for (int i = 0; i < 240 && t->IsActive(); ++i) Frame();
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_FALSE(t->IsActive()) << t->gameObject()->name() << " never removed";
  }
  // The tolerance keeps a time that has summed to just under `t` from costing one more frame.
  void RunUntil(float t) {
    while (Time::time() + 1e-4f < t) Frame();
  }

  Recorder rec;
  std::vector<engine::Subscription> subscriptions_;  // end before `rec` goes
  LevelProgressController* progress = nullptr;
  TutorialController* tutorial = nullptr;
  std::vector<std::vector<RemovalTarget*>> targets;
  std::map<RemovalTarget*, GameObject*> walls;
};

}  // namespace

TEST_F(TutorialTest, PlaysTheStagesInOrderAndCompletesOnTheLast) {
  Frame();
  EXPECT_EQ(orbit->targetMode, TargetMode::Position);
  Frame();  // the count is set at the end of the first frame
  // One target, two and one, over the three stages: all of them count from the start, not just
  // those of the current stage.
  EXPECT_EQ(progress->numTargetsLeft(), 4);

  Remove(targets[0][0]);
  EXPECT_EQ(rec.solved, std::vector<int>{0});
  EXPECT_TRUE(log.Contains("Tutorial stage completed: 0"));
  EXPECT_EQ(tutorial->CurrentStageIndex(), 0);  // the move waits
  const float solvedAt = Time::time();
  // The move comes 0.7 s after the solve; the checks at 0.68 s and 0.72 s close in on it from both
  // sides.
  RunUntil(solvedAt + 0.68f);
  EXPECT_EQ(tutorial->CurrentStageIndex(), 0);
  RunUntil(solvedAt + 0.72f);
  ASSERT_EQ(tutorial->CurrentStageIndex(), 1);
  // The next stage pops in: its objects start from nothing, one after another.
  EXPECT_FLOAT_EQ(targets[1][1]->transform()->localScale().x, 0);
  // By now the objects of the new stage have reached full size, including the one that started
  // later.
  RunUntil(solvedAt + 2.0f);
  EXPECT_FLOAT_EQ(targets[1][0]->transform()->localScale().x, 1);
  EXPECT_FLOAT_EQ(targets[1][1]->transform()->localScale().x, 1);
  // Stage 1 keeps the distances (its own are 0); solved stages stay.
  EXPECT_FLOAT_EQ(orbit->distanceHorizontal, 10);
  EXPECT_TRUE(targets[0][0]->gameObject()->transform()->parent()->gameObject()->activeSelf());

  // One of two targets: the stage stays.
  Remove(targets[1][0]);
  RunUntil(Time::time() + 1);
  EXPECT_EQ(rec.solved, std::vector<int>{0});
  EXPECT_EQ(tutorial->CurrentStageIndex(), 1);
  Remove(targets[1][1]);
  EXPECT_EQ(rec.solved, (std::vector<int>{0, 1}));
  // Just over the 0.7 s wait, so the move to stage 2 has begun but the camera is still on its way.
  RunUntil(Time::time() + 0.75f);
  ASSERT_EQ(tutorial->CurrentStageIndex(), 2);
  // Gives the camera time to arrive, after which focus and distances must match the stage's own.
  RunUntil(Time::time() + 1.55f);
  EXPECT_NEAR(orbit->targetPosition.x, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(orbit->distanceHorizontal, 12);
  EXPECT_FLOAT_EQ(orbit->distanceVertical, 14);
  RunUntil(Time::time() + 1);

  const std::string key = PlayerPrefsConstants::TUTORIAL_COMPLETED_PREFIX_KEY + rt.scenes().activeSceneName();
  // Two solved stages are not a completed tutorial: the record must not exist before the last
  // target goes.
  EXPECT_FALSE(TutorialCompletionPersistence::IsTutorialCompleted(Field(rt.scenes().activeSceneName())));
  EXPECT_EQ(rec.completed, 0);
  Remove(targets[2][0]);
  EXPECT_EQ(rec.solved, (std::vector<int>{0, 1, 2}));
  // No frames are run after the removal, so the last stage completes the level directly, without
  // the wait between stages.
  EXPECT_EQ(rec.completed, 1);
  EXPECT_TRUE(TutorialCompletionPersistence::IsTutorialCompleted(Field(rt.scenes().activeSceneName())));
  // Reads the raw key as well, which pins down the prefix and the scene name it is stored under.
  EXPECT_EQ(Preferences::Current().GetInt(key, 0), 1);
  RunUntil(Time::time() + 2);
  EXPECT_EQ(tutorial->CurrentStageIndex(), 2);  // no move after the last stage
}

TEST_F(TutorialTest, ARemovalWhileTheMoveIsPendingDoesNotAdvanceTwice) {
  Frame();
  Frame();
  Remove(targets[0][0]);
  // Another removal event before the move: the solved stage has no target
  // left, but it was solved once already.
  ReceiverSet none;
  // Raised by hand with an empty receiver set: the target itself stays, and just the event arrives
  // during the 0.7 s wait.
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, targets[1][0], none);
  EXPECT_EQ(rec.solved, std::vector<int>{0});
  // Long enough for a second move to have happened if one had been queued.
  RunUntil(Time::time() + 3);
  EXPECT_EQ(tutorial->CurrentStageIndex(), 1);
  EXPECT_EQ(log.Count("Tutorial stage completed: 0"), 1u);
}

TEST_F(TutorialTest, SolvedStagesAreClearedAwayWhenAsked) {
  // Set before the first frame, so the whole run is played with clearing switched on.
  tutorial->_RemoveCompletedStages = true;
  Frame();
  Frame();
  GameObject* stage0 = tutorial->_Stages[0]._Container.Get();
  // A second object in the solved stage shrinks away with it.
  GameObject* prop = Wall("Prop", Vector3(-2, 4, 1), Vector3(0.5f), Mat(kCoral));
  // Parented to the container, which is what makes the prop part of the stage.
  prop->transform()->SetParent(stage0->transform());
  Remove(targets[0][0]);
  const float solvedAt = Time::time();
  RunUntil(solvedAt + 0.45f);
  EXPECT_FLOAT_EQ(prop->transform()->localScale().x, 0.5f);  // waits _StageRemoveDelay
  // By 1.3 s the shrinking has begun, yet the container stays active until it is over; by 1.55 s
  // it is switched off.
  RunUntil(solvedAt + 1.3f);
  EXPECT_LT(prop->transform()->localScale().x, 0.5f);
  EXPECT_TRUE(stage0->activeSelf());
  RunUntil(solvedAt + 1.55f);
  EXPECT_FALSE(stage0->activeSelf());
}

TEST_F(TutorialTest, AStageWithoutTargetsIsSolvedByTheNextRemoval) {
  // Stage 1's targets are taken away before it begins.
  for (RemovalTarget* t : targets[1]) t->gameObject()->SetActive(false);
  Frame();
  Frame();
  EXPECT_EQ(progress->numTargetsLeft(), 2);
  Remove(targets[0][0]);
  RunUntil(Time::time() + 0.75f);
  // The empty stage is entered like any other and does not solve itself; it waits for a removal
  // event.
  ASSERT_EQ(tutorial->CurrentStageIndex(), 1);
  ReceiverSet none;
  // The event names a target of stage 2 and still solves stage 1: what counts is that the current
  // stage has no targets left, not whose target was removed.
  GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, targets[2][0], none);
  EXPECT_EQ(rec.solved, (std::vector<int>{0, 1}));
}

// Which scene a completed tutorial opens, by mode and by its place in the
// game controller's list.
struct NextSceneCase {
  // Becomes the end of the test's name, where googletest accepts letters, digits and underscores.
  const char* name;
  TutorialController::TutorialSceneMode mode;
  const char* tutorial;  // the active scene
  bool withGameController;
  const char* opens;
};

class TutorialNextSceneTest : public ::testing::TestWithParam<NextSceneCase> {
 protected:
  TutorialNextSceneTest() {
    namespace fs = std::filesystem;
    // The process id and the fixture's address keep runs in parallel processes out of each other's
    // folders.
    root = ::testing::TempDir() + "quindle_tutorialnext_" + std::to_string(getpid()) + "_" +
           std::to_string(reinterpret_cast<uintptr_t>(this));
    fs::remove_all(root);
    fs::create_directories(root + "/scenes");
    for (const char* s : {"Tut1", "Tut2", "Tut3", "L1", "L2", "L3", "Menu"})
      std::ofstream(root + "/scenes/" + std::string(s) + ".json") << R"({"objects": [{"name": "Room"}]})";
    rt.SetAssetsRoot(root);
    GameStatics::ResetAll();
    EngineServices::Install(rt);
  }
  ~TutorialNextSceneTest() override { std::filesystem::remove_all(root); }
  std::string root;
  Runtime rt;
  LogCapture log;
};

TEST_P(TutorialNextSceneTest, OpensTheSceneItsModeAndPlaceAskFor) {
  const NextSceneCase& c = GetParam();
  // The active scene's name is what places the tutorial in the controller's list, so the scene is
  // named after the case.
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>(c.tutorial));
  if (c.withGameController) {
    auto* gc = GameObject::Create("Game")->AddComponent<GameController>();
    gc->levels.push_back({Field("L1"), {}});
    // Pairs each tutorial with the level it leads to. The plain level list holds L1 alone, so a
    // result of L2 can come only from the pair of Tut2.
    gc->tutorials = {{Field("Tut1"), Field("L1")}, {Field("Tut2"), Field("L2")}, {Field("Tut3"), Field("L3")}};
  }
  auto* t = GameObject::Create("Tutorial")->AddComponent<TutorialController>();
  t->menuScene = Field("Menu");
  t->_Stages.emplace_back();
  rt.Step(1 / 60.f);
  // The mode is static, so every case sets it itself, right before the event that makes the
  // controller use it.
  TutorialController::_Mode = c.mode;
  GameEvents::Invoke(GameEvents::OnLevelCompleteAnimationFinished);
  // The load requested by the event takes effect in this step.
  rt.Step(1 / 60.f);
  EXPECT_EQ(rt.scenes().activeSceneName(), c.opens);
  EXPECT_TRUE(log.Contains(std::string("Tutorial complete: ") + c.tutorial));
  // An equality, so the message has to appear without a game controller and has to be absent with
  // one.
  EXPECT_EQ(log.Contains("Did not find GameController."), !c.withGameController);
}

using Mode = TutorialController::TutorialSceneMode;
// From Tut2 the first mode opens its paired level L2 and the second opens the next entry, Tut3.
// After Tut3 there is no next entry, so the menu opens. TutX is in no entry and falls back to the
// first of what its mode looks for, L1 or Tut1.
INSTANTIATE_TEST_SUITE_P(
    Modes, TutorialNextSceneTest,
    ::testing::Values(
        NextSceneCase{"LevelOfThisTutorial", Mode::OpenNextSceneOnComplete, "Tut2", true, "L2"},
        NextSceneCase{"NextTutorial", Mode::OpenNextTutorialOnComplete, "Tut2", true, "Tut3"},
        NextSceneCase{"LastTutorialOpensTheMenu", Mode::OpenNextTutorialOnComplete, "Tut3", true, "Menu"},
        NextSceneCase{"UnlistedOpensTheFirstTutorial", Mode::OpenNextTutorialOnComplete, "TutX", true, "Tut1"},
        NextSceneCase{"UnlistedOpensTheFirstLevel", Mode::OpenNextSceneOnComplete, "TutX", true, "L1"},
        NextSceneCase{"NoGameControllerOpensTheMenu", Mode::OpenNextSceneOnComplete, "Tut1", false, "Menu"}),
    [](const auto& info) { return std::string(info.param.name); });
