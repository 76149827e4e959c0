// The daily room in the game: made once per day through the maker service,
// opened after the fade, completed under its date, left for the menu after
// its completion, restarted from its own file; and the streak of days.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/level/DailyRoomMaker.h"
#include "game/level/DailyRooms.h"
#include "game/level/GameController.h"
#include "game/ui/DailyRoomProgress.h"
#include "game/ui/MenuLevelItem.h"
#include "engine/scene/internal/SceneManagerInternal.h"
#include "support/ScratchFolder.h"

using namespace engine;

namespace {

void WriteRoom(const DailyDate& day, const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/" + day.SceneName() + ".json") << "{\"objects\": [{\"name\": \"Room\"}]}";
  std::ofstream(folder + "/" + day.SceneName() + ".solution.json") << "{}";
}

// A room made elsewhere: `polls` frames of work, a candidate every ten, then
// the files. It notes how often it was polled and whether it was dropped
// before it was done.
struct SlowJob : DailyRoomJob {
  DailyDate day;
  std::string folder;
  int polls = 0, work = 0;
  int* polled = nullptr;
  bool* droppedRunning = nullptr;
  bool done = false;
  ~SlowJob() override {
    if (!done) *droppedRunning = true;
  }
  Status Poll() override {
    ++*polled;
    if (++polls < work) return Status::Running;
    WriteRoom(day, folder);
    done = true;
    return Status::Made;
  }
  int candidatesTried() const override { return polls / 10; }
  std::string error() const override { return {}; }
};

// Writes a bare room for the day, or fails, and counts its calls; with
// `slow` set, makes it over frames (SlowJob).
class FakeMaker : public DailyRoomMaker {
 public:
  int calls = 0;
  bool fail = false;
  int slow = 0;
  int polled = 0;
  bool droppedRunning = false;
  bool Make(const DailyDate& day, const std::string& folder, std::string& error) override {
    ++calls;
    if (fail) {
      error = "nothing in the budget";
      return false;
    }
    WriteRoom(day, folder);
    return true;
  }
  std::unique_ptr<DailyRoomJob> Start(const DailyDate& day, const std::string& folder) override {
    if (!slow) return DailyRoomMaker::Start(day, folder);
    ++calls;
    auto job = std::make_unique<SlowJob>();
    job->day = day;
    job->folder = folder;
    job->work = slow;
    job->polled = &polled;
    job->droppedRunning = &droppedRunning;
    return job;
  }
};

class DailyRoomsTest : public ::testing::Test {
 protected:
  DailyRoomsTest() : dir("daily-rooms") {
    std::filesystem::create_directories(dir / "assets/scenes");
    for (const char* s : {"Menu", "LevelA"})
      std::ofstream(dir / ("assets/scenes/" + std::string(s) + ".json")) << "{\"objects\": [{\"name\": \"Room\"}]}";
    rt.SetAssetsRoot(dir / "assets");
    ServiceOptions services;
    services.prefsPath = dir / "data/prefs.json";
    EngineServices::Install(rt, services);
    maker = rt.SetService<DailyRoomMaker>(std::make_unique<FakeMaker>());
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("Menu"));
    GameObject* go = GameObject::Create("GameController");
    auto* gc = go->AddComponent<GameController>();
    SceneField level;
    level.m_SceneName = "LevelA";
    gc->levels.push_back({level, {}});
    rt.Step(1 / 60.f);
  }
  std::string Active() { return rt.scenes().activeSceneName(); }

  testsupport::ScratchFolder dir;
  Runtime rt;
  LogCapture log;
  DailyRoomMaker* maker = nullptr;
  FakeMaker& fake() { return *static_cast<FakeMaker*>(maker); }
};

}  // namespace

TEST_F(DailyRoomsTest, MadeOnceOpenedAfterTheFadeAndLeftForTheMenu) {
  const DailyDate day = *DailyDate::Parse("2027-01-05");
  EXPECT_EQ(DailyRooms::Folder(), dir / "data/daily");
  DailyRooms::Open(day);
  rt.RunFor(1.4f);
  EXPECT_EQ(Active(), "Menu");  // the fade first
  EXPECT_EQ(fake().calls, 0);
  rt.RunFor(0.2f);
  EXPECT_EQ(Active(), "Daily-2027-01-05");
  EXPECT_EQ(fake().calls, 1);

  // Completed: stored by date; then the menu, since no level follows it.
  GameEvents::Invoke(GameEvents::OnLevelCompleteRegistered);
  EXPECT_TRUE(DailyRooms::Completed(day));
  EXPECT_FALSE(DailyRooms::Completed(day.Plus(-1)));
  GameEvents::Invoke(GameEvents::OnLevelCompleteAnimationFinished);
  rt.RunFor(1.6f);
  EXPECT_EQ(Active(), "Menu");

  // Opened again: the kept room; a restart loads its file again.
  DailyRooms::Open(day);
  rt.RunFor(1.6f);
  EXPECT_EQ(Active(), "Daily-2027-01-05");
  EXPECT_EQ(fake().calls, 1);
  GameController::Restart();
  rt.RunFor(1.6f);
  EXPECT_EQ(Active(), "Daily-2027-01-05");
  EXPECT_TRUE(log.Contains("Restarting Daily-2027-01-05 from " + DailyRooms::ScenePath(day)));
}

TEST_F(DailyRoomsTest, ARoomThatCannotBeMadeSaysWhyAndTheMenuOpens) {
  fake().fail = true;
  DailyRooms::Open(*DailyDate::Parse("2027-01-06"));
  rt.RunFor(1.6f);
  EXPECT_EQ(Active(), "Menu");
  EXPECT_TRUE(log.Contains("Daily room 2027-01-06: nothing in the budget"));
  EXPECT_FALSE(DailyRooms::Exists(*DailyDate::Parse("2027-01-06")));
}

// While the room is made the game goes on: a line says so and moves, frames
// keep coming (one poll each); then the room opens. Going back instead
// cancels the making: the job goes, the menu opens, no file is left.
TEST_F(DailyRoomsTest, TheGameGoesOnWhileTheRoomIsMadeAndBackCancelsIt) {
  const DailyDate day = *DailyDate::Parse("2026-12-30");  // not today, whenever the test runs
  fake().slow = 120;
  DailyRooms::Open(day);
  rt.RunFor(1.55f);
  GameObject* shown = GameObject::Find("DailyRoomProgress");
  ASSERT_NE(shown, nullptr);
  auto* progress = shown->GetComponent<DailyRoomProgress>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(Active(), "Menu");
  const int before = fake().polled;
  std::set<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    rt.Step(1 / 60.f);
    lines.insert(progress->Line());
  }
  EXPECT_EQ(fake().polled - before, 40) << "one poll a frame";
  EXPECT_GE(lines.size(), 4u) << "the line moves while the room is made";
  EXPECT_EQ(progress->Line().rfind("Making the room of Wednesday 30 December\u2026\n", 0), 0u) << progress->Line();
  EXPECT_NE(progress->Line().find(" rooms tried"), std::string::npos) << progress->Line();
  EXPECT_FALSE(DailyRooms::Exists(day));
  rt.RunFor(1.5f);
  EXPECT_EQ(Active(), "Daily-2026-12-30");
  EXPECT_FALSE(fake().droppedRunning);

  // Another day, left with Escape while it is made.
  const DailyDate other = day.Plus(1);
  rt.scenes().LoadScene("Menu");
  rt.Step(1 / 60.f);
  DailyRooms::Open(other);
  rt.RunFor(1.7f);
  ASSERT_NE(GameObject::Find("DailyRoomProgress"), nullptr);
  InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::Escape));
  rt.Step(1 / 60.f);
  InputSystem::Current()->Push(InputEvent::KeyEvent(InputEventType::KeyUp, KeyCode::Escape));
  rt.Step(1 / 60.f);
  EXPECT_TRUE(fake().droppedRunning);
  EXPECT_TRUE(log.Contains("Daily room: making the room of 2026-12-31 cancelled"));
  rt.RunFor(0.5f);
  EXPECT_EQ(Active(), "Menu");
  EXPECT_EQ(GameObject::Find("DailyRoomProgress"), nullptr);
  EXPECT_FALSE(DailyRooms::Exists(other));
  EXPECT_FALSE(std::filesystem::exists(dir / "data/daily/Daily-2026-12-31.json"));
}

TEST_F(DailyRoomsTest, TheStreakCountsDaysInARowUpToTodayOrYesterday) {
  const DailyDate today = *DailyDate::Parse("2027-03-01");
  auto play = [](const char* d) {
    Preferences::Current().SetInt(PlayerPrefsConstants::GetLevelCompletedKey("Daily-" + std::string(d)), 1);
  };
  EXPECT_EQ(DailyRooms::Streak(today), 0);
  play("2027-02-27");
  play("2027-02-28");
  EXPECT_EQ(DailyRooms::Streak(today), 2);  // today still to play: the streak holds
  play("2027-03-01");
  EXPECT_EQ(DailyRooms::Streak(today), 3);
  EXPECT_EQ(DailyRooms::Streak(today.Plus(2)), 0);  // a day missed
  play("2027-02-25");                               // a gap on the 26th
  EXPECT_EQ(DailyRooms::Streak(today), 3);
  EXPECT_EQ(DailyRooms::DayOfScene("Daily-2027-02-25")->Text(), "2027-02-25");
  EXPECT_FALSE(DailyRooms::DayOfScene("Level3"));
  EXPECT_FALSE(DailyRooms::DayOfScene("Daily-2027-02-30"));
}
