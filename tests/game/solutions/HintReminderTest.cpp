// The hint reminder: when it shows, for how long, how often per level and per
// installation, and what a hint does to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameEvents.h"
#include "game/core/GameStatics.h"
#include "game/solutions/HintReminder.h"
#include "game/solutions/LevelObject.h"

using namespace engine;

namespace {

// Drives a reminder through whole levels in simulated time and reads the result from its panel and
// from the count kept in the preferences. Each test builds a level, raises removal or hint events
// through GameEvents, and steps the runtime to chosen moments. The clock and preferences belong to
// the fixture, so a second level in the same test continues from the first one's time and count.
class HintReminderTest : public ::testing::Test {
 protected:
  HintReminderTest() {
    // The process id and test name keep tests run in parallel from sharing a preferences file,
    // whose count would change when the reminder shows.
    prefsDir = ::testing::TempDir() + "quindle_hintreminder_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(prefsDir);
    std::filesystem::create_directories(prefsDir);
    ServiceOptions o;
    o.prefsPath = prefsDir + "/prefs.json";
    GameStatics::ResetAll();
    EngineServices::Install(rt, o);
  }
  ~HintReminderTest() override { std::filesystem::remove_all(prefsDir); }

  // A level's reminder with its panel, started.
  HintReminder* Level() {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>();
    GameObject* p = GameObject::Create("Reminder");
    p->transform()->SetParent(canvas->transform(), false);
    p->AddComponent<RectTransform>();
    panel = p->AddComponent<CanvasGroup>();
    p->SetActive(false);
    auto* r = GameObject::Create("HintReminder")->AddComponent<HintReminder>();
    r->reminderPanel = Handle<CanvasGroup>(panel);
    // One frame lets the reminder start, so callers can read enabled() or raise a removal straight
    // away.
    Frame();
    return r;
  }
  void Frame() { rt.Step(1 / 60.f); }
  void RunUntil(float t) {
    while (Time::time() < t - 1e-4f) Frame();
  }
  static void Removal() {
    ReceiverSet none;
    GameEvents::Invoke(GameEvents::OnRemovalTargetRemoveTriggered, nullptr, none);
  }
  int Seen() { return Preferences::Current().GetInt(HintReminder::PlayerPrefsKey, 0); }
  // Reads the panel of the latest Level() call, since each call replaces the pointer.
  bool Showing() { return panel->gameObject()->activeSelf(); }

  std::string prefsDir;
  Runtime rt;
  LogCapture log;
  CanvasGroup* panel = nullptr;
};

}  // namespace

TEST_F(HintReminderTest, WithoutARemovalItNeverShows) {
  Level();
  RunUntil(200);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(Seen(), 0);
}

TEST_F(HintReminderTest, ShowsFortyFiveSecondsAfterTheLastRemovalForElevenSecondsThenCounts) {
  HintReminder* r = Level();
  RunUntil(5);
  Removal();
  RunUntil(10);
  Removal();  // the wait starts again
  // The second removal at 10 puts the show at 10 + 45 = 55; counted from the first it would have
  // come at 50.
  RunUntil(54.95f);
  EXPECT_FALSE(Showing());
  RunUntil(55.02f);
  EXPECT_TRUE(r->reminderShown());
  EXPECT_TRUE(Showing());
  RunUntil(55.6f);
  EXPECT_NEAR(panel->alpha(), 1, 1e-4);
  RunUntil(65.5f);
  EXPECT_NEAR(panel->alpha(), 1, 1e-4);
  EXPECT_EQ(Seen(), 0);
  // Shown at 55 for 11 seconds, it hides at 66, and only then does the count rise.
  RunUntil(66.1f);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(Seen(), 1);
  EXPECT_FALSE(Preferences::Current().HasUnsavedChanges());

  // Once per level, however long the player stalls again.
  Removal();
  RunUntil(200);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(Seen(), 1);
}

TEST_F(HintReminderTest, TheInstallationSeesAtMostTheLimit) {
  Preferences::Current().SetInt(HintReminder::PlayerPrefsKey, 2);
  Level();
  Removal();
  RunUntil(60);
  EXPECT_EQ(Seen(), 3);
  // The next level's reminder sees the limit reached and stays off.
  HintReminder* next = Level();
  EXPECT_FALSE(next->enabled());
  Removal();
  // The clock already stood at 60, so this leaves about 90 seconds after the removal, twice the
  // wait.
  RunUntil(150);
  EXPECT_FALSE(next->reminderShown());
}

TEST_F(HintReminderTest, AHintStopsLaterLevelsButNotTheReminderAlreadyTiming) {
  Level();
  Removal();
  RunUntil(20);
  GameEvents::Invoke(GameEvents::OnHintProvided, static_cast<const LevelObject*>(nullptr));
  EXPECT_EQ(Seen(), 3);
  EXPECT_FALSE(Preferences::Current().HasUnsavedChanges());  // saved at once
  RunUntil(46);
  EXPECT_TRUE(Showing());
  RunUntil(60);
  // The reminder already timing still adds its own showing when it hides near 56, so the count can
  // pass the limit: 3 becomes 4.
  EXPECT_EQ(Seen(), 4);
  EXPECT_FALSE(Level()->enabled());
}
