// The level select carousel: locks, the first focus, swipes and their
// rejections, the navigation buttons, taps, the swipe instruction, the
// donation button and the sky.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Preferences.h"
#include "engine/input/Screen.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/level/GameController.h"
#include "engine/ui/Text.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/LevelSelectLabel.h"
#include "game/ui/MenuFixture.h"
#include "game/ui/MenuLevelItem.h"

using namespace engine;

namespace {

// Levels count from 0, and the key is built from the scene name, "Level" plus the index, which is
// also how MenuFixture::Build names its scenes. The tests write progress before Build, so that it
// is in the store when the select comes up.
void Complete(int level) { Preferences::Current().SetInt(PlayerPrefsConstants::GetLevelCompletedKey("Level" + std::to_string(level)), 1); }
// Stores the raw index with no range check. The first-focus test relies on that to put -1 and 99
// in the store.
void Started(int index) { Preferences::Current().SetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, index); }

// Receiver for GameEvents listeners, bound through a pointer to Count. Declare it before the
// handle that Listen returns: locals are destroyed in reverse order, so the counter then outlives
// the handle.
struct OpenCounter {
  int n = 0;
  void Count() { ++n; }
};

// Build gives the button images alpha 0, so a 1 read here was written after the scene was made.
float Alpha(Button* b) { return b->gameObject()->GetComponent<Image>()->alpha(); }
// Expects the chevron to be child 0 with a Text on it. Build gives such a child to the left and
// right buttons but not to the donation button.
float GlyphAlpha(Button* b) { return b->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->alpha(); }

// Level i is open if it is level 0, or if level i or i-1 is completed. With 0 and 3 completed, 1
// is open through 0, 3 through itself and 4 through 3, while 2 and 5 have neither and stay locked.
TEST_F(MenuFixture, LevelsLockUnlessTheyOrTheLevelBeforeWereCompleted) {
  struct Case {
    const char* name;
    std::vector<int> completed;
    bool unlockAll;
    std::set<int> locked;
  } cases[] = {
      {"fresh", {}, false, {1, 2, 3, 4, 5}},
      {"0 and 3 completed", {0, 3}, false, {2, 5}},
      {"all completed", {0, 1, 2, 3, 4, 5}, false, {}},
      {"unlock all", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case must not see progress from the one before: "unlock all" has to start without
    // completions, straight after a case that completed all six.
    Fresh();
    for (int l : c.completed) Complete(l);
    // Build runs this callback before its first frame, so the flag is set by the time the select
    // starts.
    Build(6, [&](LevelSelectController& s) { s.unlockAllLevels = c.unlockAll; });
    for (int i = 0; i < 6; ++i) {
      const bool locked = c.locked.count(i) > 0;
      EXPECT_EQ(Item(i)->IsLocked(), locked) << i;
      // A locked level shows the lock's sky; an open one its own.
      EXPECT_EQ(Item(i)->skyboxMaterial->path() == "materials/Slate.json", locked) << i;
    }
    // One lock copy per locked level, turning.
    int locks = 0;
    // Lock copies are found by the name that Fresh writes into the Lock template, and they are
    // expected at the scene root, not under the level they stand for.
    for (GameObject* root : rt->scenes().activeScene()->rootObjects())
      if (root->name() == "Lock") {
        ++locks;
        EXPECT_TRUE(root->GetComponent<MenuLevelItem>()->IsRotating());
      }
    EXPECT_EQ(locks, static_cast<int>(c.locked.size()));

  }
}

// After the progress is wiped the row shows it at once, in the same scene:
// the levels no longer open are locked (one lock each, the ones already
// locked keep theirs) and the focus is back on the first level.
TEST_F(MenuFixture, ARefreshAfterAResetLocksWhatIsNoLongerOpen) {
  // Completing 0 to 2 opens levels 0 to 3, so the started level 3 can take the focus, and 4 and 5
  // begin with a lock each.
  for (int l : {0, 1, 2}) Complete(l);
  Started(3);
  Build(6);
  Run(1.2f);
  ASSERT_EQ(select->currentItemIndex(), 3);
  ASSERT_FALSE(Item(3)->IsLocked());
  ASSERT_TRUE(Item(4)->IsLocked());
  Preferences::Current().DeleteAll();
  // The wipe also removed the last started level, hence the focus on 0. Levels 1 to 5 are now
  // locked: 1, 2 and 3 gain a lock, 4 and 5 keep theirs, which makes five. Locking the last two
  // again would give seven.
  select->RefreshFromStore();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Item(i)->IsLocked(), i > 0) << i;
  int locks = 0;
  for (GameObject* root : rt->scenes().activeScene()->rootObjects()) locks += root->name() == "Lock";
  EXPECT_EQ(locks, 5);
  EXPECT_EQ(select->currentItemIndex(), 0);
  Run(2.5f);
  EXPECT_NEAR(TargetX(), Item(0)->cameraOrigin->position().x, 1e-3f) << "the camera went back to the first room";
}

// The stored index is first brought into 0 to 5, then steps back to an open level. With 0 and 1
// completed, levels 0 to 2 are open, so a stored 4 passes 4 and 3 and ends at 2. A stored 99
// becomes 5, which is open because 4 was completed.
TEST_F(MenuFixture, FirstFocusIsTheLastLevelStartedBroughtIntoTheListAndBackPastLocks) {
  struct Case {
    const char* name;
    // Absent needs a marker of its own, since -1 is a stored value that one of the cases tests.
    int started;  // -2: absent
    std::vector<int> completed;
    int focus;
  } cases[] = {
      {"absent", -2, {}, 0},
      {"level 4 locked, 3 locked, 2 open", 4, {0, 1}, 2},
      {"open level 3", 3, {0, 1, 2}, 3},
      {"beyond the list", 99, {0, 1, 2, 3, 4}, 5},
      {"not in the list", -1, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.started != -2) Started(c.started);
    for (int l : c.completed) Complete(l);
    Build(6);
    EXPECT_EQ(select->currentItemIndex(), c.focus);
    // Read after the single frame that Build runs: the first focus puts the camera target in place
    // at once, with no travel as in a later move.
    EXPECT_NEAR(TargetX(), Item(c.focus)->cameraOrigin->position().x, 1e-4f);
    EXPECT_TRUE(Item(c.focus)->IsRotating());
  }
}

// Swipes at the default screen (threshold 10 px, dpi unknown: 160 assumed).
TEST_F(MenuFixture, SwipesMoveTheFocusOnlyWhenLongHorizontalAndOpen) {
  // Index -1 is the merch item. A positive dx moves the finger right and so brings in the left
  // neighbour. A swipe of 200 px is 1.25 inches at 160 dpi and counts, while 45 px is about 0.28
  // inch and does not, although it is past the 10 px at which a drag begins.
  struct Case {
    const char* name;
    int start;
    float dx, dy;
    int end;
  } cases[] = {
      {"to the left neighbour", 1, 200, 0, 0},
      {"to the right neighbour", 1, -200, 0, 2},
      {"too short", 1, -45, 0, 1},
      {"long but mostly vertical", 1, -100, 150, 1},
      {"horizontal part under the threshold", 1, -8, 120, 1},
      {"right swipe at the merch item", -1, 200, 0, -1},
      {"left swipe at the last level", 3, -200, 0, 3},
      {"from level 0 to the merch item", 0, 200, 0, -1},
      {"onto a locked level: it can be focused", 2, -200, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Complete(0);
    Complete(1);  // levels 0-2 open, 3 locked
    Build(4);
    while (select->currentItemIndex() > c.start) select->MoveLeft();
    while (select->currentItemIndex() < c.start) select->MoveRight();
    // Lets the focus moves made above run out, so that the position taken next is a resting one
    // and the swipe does not start in the middle of a move.
    Run(2.5f);
    const float before = TargetX();
    Swipe(270, 500, 270 + c.dx, 500 + c.dy);
    EXPECT_EQ(select->currentItemIndex(), c.end);
    Run(2.5f);
    const float expected = (c.end < 0 ? merch : Item(c.end))->cameraOrigin->position().x;
    EXPECT_NEAR(TargetX(), expected, 1e-3f) << "the camera settles on the focused item";
    if (c.end == c.start) {
      EXPECT_NEAR(TargetX(), before, 1e-3f) << "a rejected swipe snaps back";
    }
  }
}

// The target moves 5 world units per inch of finger travel, against the finger: 16 px to the left
// is 0.1 inch, so +0.5, and 80 px is +2.5. Both are measured from where item 1 rests, not from the
// point the interrupted move had reached.
TEST_F(MenuFixture, TheRowFollowsTheFingerAndADragDuringAFocusMoveJumpsToItsEnd) {
  Complete(0);
  Build(3);
  Run(1.5f);
  select->MoveRight();
  Frame();
  const float itemX = Item(1)->cameraOrigin->position().x;
  // Guards the premise: had the move already ended, the checks below would pass without showing
  // that a drag cuts it short.
  ASSERT_GT(itemX - TargetX(), 0.5f) << "the focus move is under way";
  pointer->Press({270, 500});
  Frame();
  pointer->Move({270 - 16, 500});  // past the threshold: begin drag, at once 0.1 inch
  Frame();
  // The whole 16 px count, including the 10 px spent reaching the threshold.
  EXPECT_NEAR(TargetX(), itemX + 16 / 160.0f * 5, 1e-3f);
  pointer->Move({270 - 80, 500});
  Frame();
  EXPECT_NEAR(TargetX(), itemX + 80 / 160.0f * 5, 1e-3f) << "half an inch: 2.5 world units";
  pointer->Release({270 - 80, 500});
  Frame();
}

// The left button is visible at level 0 because the merch item lies one step further, at -1.
// Circle and chevron are separate graphics, so their alphas are checked separately.
TEST_F(MenuFixture, NavigationButtonsFadeWhereNoMoveIsPossible) {
  Build(3, [](LevelSelectController& s) { s.unlockAllLevels = true; });
  Run(1.2f);
  EXPECT_NEAR(Alpha(left), 1, 1e-3f);
  EXPECT_NEAR(Alpha(right), 1, 1e-3f);
  select->MoveLeft();
  Run(1.2f);
  EXPECT_EQ(select->currentItemIndex(), -1);
  EXPECT_NEAR(Alpha(left), 0, 1e-3f) << "at the merch item";
  EXPECT_NEAR(GlyphAlpha(left), 0, 1e-3f) << "the chevron goes with its circle";
  EXPECT_NEAR(GlyphAlpha(right), 1, 1e-3f);
  // A move past the end leaves the index alone. The four moves right that follow go -1, 0, 1, 2
  // and then stay at 2, with no frame needed between calls for the index to change.
  select->MoveLeft();
  EXPECT_EQ(select->currentItemIndex(), -1);
  select->MoveRight();
  select->MoveRight();
  select->MoveRight();
  select->MoveRight();
  Run(1.2f);
  EXPECT_EQ(select->currentItemIndex(), 2);
  EXPECT_NEAR(Alpha(right), 0, 1e-3f) << "at the last level";
  EXPECT_NEAR(Alpha(left), 1, 1e-3f);
  EXPECT_NEAR(GlyphAlpha(right), 0, 1e-3f);
  EXPECT_NEAR(GlyphAlpha(left), 1, 1e-3f);
}

// A left capacity of 0 takes the merch item out of reach, so with a single level neither direction
// has anywhere to go and both buttons fade.
TEST_F(MenuFixture, WithoutMoveLeftCapacityOrWithOneLevelTheEndsHold) {
  Build(1, [](LevelSelectController& s) { s.moveLeftCapacity = 0; });
  Run(1.2f);
  select->MoveLeft();
  select->MoveRight();
  Run(1.2f);
  EXPECT_EQ(select->currentItemIndex(), 0);
  EXPECT_NEAR(Alpha(left), 0, 1e-3f);
  EXPECT_NEAR(Alpha(right), 0, 1e-3f);
}

// The tap point lies inside the click area, which spans x 54 to 486 and y 288 to 768 on the 540 by
// 960 screen. A refused tap therefore says something about timing and not about a miss.
TEST_F(MenuFixture, TapsStartTheFocusedLevelOnlyWhenTheSelectIsReady) {
  OpenCounter opened;
  auto count = GameEvents::OnLevelOpenTriggered.Listen(&opened, &OpenCounter::Count);
  // Opens level 1, so that the last tap is not turned down for a lock.
  Complete(0);
  Build(3);
  const Vector2 center(270, 500);
  Tap(center.x, center.y);
  EXPECT_EQ(opened.n, 0) << "within secondsToActivateLevelSelect";
  Run(1);
  select->MoveRight();
  Run(0.3f);
  Tap(center.x, center.y);
  EXPECT_EQ(opened.n, 0) << "during the first second of a focus move";
  Run(1);
  Tap(center.x, center.y);
  EXPECT_EQ(opened.n, 1);
  // The default of -5 is no valid index, so a key that was never written cannot pass for a started
  // level.
  EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::LAST_LEVEL_STARTED_KEY, -5), 1);
  EXPECT_FALSE(Item(1)->enabled()) << "the started item stops turning and shows its full glow";
  Run(2);
  EXPECT_EQ(rt->scenes().activeSceneName(), "Menu") << "Level1 is not a scene here; the load was asked for";
}

TEST_F(MenuFixture, TheMerchItemOpensItsAddressAndALockedLevelRefusesToStart) {
  OpenCounter opened;
  auto count = GameEvents::OnLevelOpenTriggered.Listen(&opened, &OpenCounter::Count);
  Build(3);
  Run(1.1f);
  select->MoveRight();  // level 1: locked
  // Outlasts the first second of a focus move, in which taps are refused, so the lock is what
  // remains to stop the start.
  Run(1.5f);
  select->StartCurrentLevel();
  EXPECT_EQ(opened.n, 0);
  select->MoveLeft();
  select->MoveLeft();  // the merch item
  Run(1.5f);
  select->StartCurrentLevel();
  EXPECT_EQ(opened.n, 0);
  // An assert, because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(Application::Current()->RecordedUrls().size(), 1u);
  EXPECT_EQ(Application::Current()->RecordedUrls()[0], "https://quindle.example.org/shop");
  select->merchUrl.clear();
  select->StartCurrentLevel();
  EXPECT_EQ(Application::Current()->RecordedUrls().size(), 1u) << "a shop without an address opens nothing";
}

// In these rows the instruction shows for a highest completed index of 0 with the started level
// absent or 0. The donation button goes by the started level alone: on for 2 and 3, off for 0 or
// none.
TEST_F(MenuFixture, SwipeInstructionAndDonationButtonFollowTheStore) {
  struct Case {
    int maxIndex, started;  // -2: absent
    bool instruction, donation;
  } cases[] = {
      {-2, -2, false, false}, {-2, 3, false, true}, {0, -2, true, false}, {0, 0, true, false}, {0, 2, false, true}, {3, -2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxIndex) + " " + std::to_string(c.started));
    Fresh();
    if (c.maxIndex != -2) Preferences::Current().SetInt(PlayerPrefsConstants::LEVEL_COMPLETED_MAX_INDEX_KEY, c.maxIndex);
    if (c.started != -2) Started(c.started);
    // Keeps locks out of the matter: without this a started level 3 with nothing completed would
    // send the focus back to 0.
    Build(4, [](LevelSelectController& s) { s.unlockAllLevels = true; });
    EXPECT_EQ(instruction->gameObject()->activeSelf(), c.instruction);
    EXPECT_EQ(kofi->gameObject()->activeSelf(), c.donation);
    if (c.instruction) {
      // One cycle moves the camera target out and back; a move stops it.
      const float x0 = TargetX();
      // At 5 seconds the target is more than one unit out, and after 12.7 seconds in total it is
      // back where it began.
      Run(5);
      EXPECT_GT(TargetX(), x0 + 1);
      Run(7.7f);
      EXPECT_NEAR(TargetX(), x0, 1e-2f);
      select->MoveRight();
      Run(0.6f);
      EXPECT_TRUE(instruction->gameObject()->activeSelf()) << "a move right leaves it playing";
      select->MoveLeft();
      Run(0.6f);
      EXPECT_FALSE(instruction->gameObject()->activeSelf()) << "a move left stops it, as any swipe does";
    }
  }
}

TEST_F(MenuFixture, TheSkyFollowsTheFocusAndComesBackWhenTheSelectGoes) {
  auto sky = RenderSettings::skybox();
  ASSERT_NE(sky, nullptr);
  // Taken before Build, because the select writes its colours into this same material and the
  // originals could not be read from it later.
  const Color original1 = sky->GetColor("_Color1"), original2 = sky->GetColor("_Color2");
  Build(3, [](LevelSelectController& s) { s.unlockAllLevels = true; });
  Run(1.1f);
  EXPECT_NEAR(sky->GetColor("_Color1").r, SkyColor(0).r, 1e-3f);
  EXPECT_NEAR(sky->GetFloat("_Exponent"), 3, 1e-3f);
  select->MoveRight();
  Run(1.1f);
  EXPECT_NEAR(sky->GetColor("_Color1").r, SkyColor(1).r, 1e-3f);
  // No frame runs between this call and the checks, so the restore has to happen while the select
  // is being disabled.
  select->set_enabled(false);
  EXPECT_EQ(sky->GetColor("_Color1"), original1);
  EXPECT_EQ(sky->GetColor("_Color2"), original2);
  EXPECT_EQ(sky->GetFloat("_Intensity"), 1);
  EXPECT_EQ(sky->GetFloat("_Exponent"), 1);
}

// The threshold scales with the density: 10 * 480 / 160 = 30. The configured gap of 1 is too
// narrow for this view and gets widened, and the widened value then spaces the whole row: item 2
// at twice the gap, the merch item at -1.05 times.
TEST_F(MenuFixture, GapAndDragThresholdFollowTheScreen) {
  Screen::SetDpi(480);
  Build(3, [](LevelSelectController& s) { s.levelIconGap = Vector3(1, 0.5f, 0); });
  EXPECT_EQ(select->dragThreshold(), 30) << "10 px at 160 dpi, scaled to 480";
  // The neighbour starts at the screen's right edge: the gap is at least the
  // half width seen at the item's depth.
  const float gap = items[1]->transform()->position().x - items[0]->transform()->position().x;
  EXPECT_GT(gap, 1.5f);
  EXPECT_NEAR(items[2]->transform()->position().x, 2 * gap, 1e-4f);
  EXPECT_NEAR(items[1]->transform()->position().y, 0.5f, 1e-4f) << "only x is widened";
  EXPECT_NEAR(merch->transform()->position().x, -1.05f * gap, 1e-4f);
  // Also empties the item list, so that items[1] below belongs to the second row and not to the
  // first.
  Fresh();
  Build(3, [](LevelSelectController& s) { s.levelIconGap = Vector3(100, 0, 0); });
  EXPECT_NEAR(items[1]->transform()->position().x, 100, 1e-3f) << "a gap already wider stays";
}

// A level the list gives a title shows it with its number; a locked one
// keeps it to itself.
TEST(LevelSelectLabelText, ATitledLevelShowsItsNumberAndTitle) {
  // TextFor takes a zero-based index and shows it plus one. A lock wins over the title, and a
  // negative index gives the shop text whatever the title is.
  const LevelSelectLabel label;
  EXPECT_EQ(label.TextFor(2, false, "Joined at the seam"), "Level 3 \u00b7 Joined at the seam");
  EXPECT_EQ(label.TextFor(2, false), "Level 3");
  EXPECT_EQ(label.TextFor(3, true, "Pillar and shelf"), "Level 4 \u00b7 locked");
  EXPECT_EQ(label.TextFor(-1, false, "Anything"), "Shop");
}

// With level 0 completed, levels 0 and 1 are open and 2 is locked. The label is checked after a
// frame each time, since the move itself changes only the select and the texts follow on the next
// update.
TEST_F(MenuFixture, TheLabelNamesTheFocusedItem) {
  Complete(0);
  Build(3);
  GameObject* go = GameObject::Create("Name");
  auto* text = go->AddComponent<Text>();
  auto* label = go->AddComponent<LevelSelectLabel>();
  label->levelSelect = select;
  label->label = text;
  GameObject* playObject = GameObject::Create("Play");
  auto* playWords = playObject->AddComponent<Text>();  // as in the menu: the button is its words
  auto* play = playObject->AddComponent<Button>();
  label->playButton = play;
  Frame();
  EXPECT_EQ(text->text, "Level 1");
  EXPECT_EQ(playWords->text, "Play");
  EXPECT_TRUE(play->interactable);
  select->MoveRight();
  select->MoveRight();
  Frame();
  EXPECT_EQ(text->text, "Level 3 \u00b7 locked");
  EXPECT_FALSE(play->interactable) << "Play refuses a locked level";
  EXPECT_NEAR(playWords->alpha(), LevelSelectLabel::kLockedPlayAlpha, 1e-4f);
  // From level 2 through 1 and 0 to the merch item at -1.
  for (int i = 0; i < 3; ++i) select->MoveLeft();
  Frame();
  EXPECT_EQ(text->text, "Shop");
  EXPECT_EQ(playWords->text, "Visit the shop") << "the shop item is not a level to play";
  select->MoveRight();
  Frame();
  EXPECT_EQ(playWords->text, "Play");
}

}  // namespace
