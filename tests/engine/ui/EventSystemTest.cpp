// Hit tests through groups, the drag threshold, clicks and buttons.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/UIFixture.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
using uitest::UIFixture;

namespace {

// Back (full screen) < panel (600 x 600, centred) < button (200 x 100, centred).
class EventsTest : public uitest::UIFixture {
 public:
  // Runs once from gtest and again by hand for each row of the hit table, so it has to point every
  // member at the new scene's objects. It leaves clicks alone; a caller that runs it twice resets
  // the count itself.
  void SetUp() override {
    MakeCanvas(1080, 1920);
    MakeEventSystem();
    back = ImageRect("back", nullptr, {0.5f, 0.5f}, {1080, 1920});
    panel = ImageRect("panel", nullptr, {0.5f, 0.5f}, {600, 600});
    buttonImage = ImageRect("button", panel->gameObject(), {0.5f, 0.5f}, {200, 100});
    button = buttonImage->gameObject()->AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
  }
  // Names of everything hit at p, topmost first, so a test can compare the whole stack and not
  // just the winner.
  std::vector<std::string> NamesAt(Vector2 p) const {
    std::vector<std::string> out;
    for (auto& r : events->RaycastAll(p)) out.push_back(r.gameObject->name());
    return out;
  }
  // Press and release are each followed by a step, so the event system handles them in two
  // separate frames, as with a real finger. The pointer does not move, so the tap can never turn
  // into a drag.
  void Tap(Vector2 p) {
    pointer->Press(p);
    rt.Step(1 / 60.f);
    pointer->Release(p);
    rt.Step(1 / 60.f);
  }
  Image *back = nullptr, *panel = nullptr, *buttonImage = nullptr;
  Button* button = nullptr;
  int clicks = 0;
};

// One row of the hit table: setup changes the standard scene, then the hits at point must equal
// want, topmost first.
struct HitCase {
  const char* name;
  std::function<void(EventsTest&)> setup;
  Vector2 point;
  std::vector<std::string> want;
  bool clickable;  // a tap at `point` runs the button
};

// The middle of the 1080 x 1920 screen. At scale 1 the button covers x 440 to 640 and y 910 to
// 1010 around it, and the panel x 240 to 840 and y 660 to 1260.
const Vector2 kCentre(540, 960);

const HitCase kHitCases[] = {
    {"plain", [](EventsTest&) {}, kCentre, {"button", "panel", "back"}, true},
    {"outside panel", [](EventsTest&) {}, {10, 10}, {"back"}, false},
    {"panel group lets rays through",
     [](EventsTest& t) { t.panel->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
     kCentre,
     {"back"},
     false},
    {"inner group ignores the outer one",
     [](EventsTest& t) {
       // The group sits on the panel but also covers the button below it, so both would drop out
       // and leave only the back.
       t.panel->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
       // Ignoring parent groups cuts the button off from the panel's setting. The panel itself
       // stays out of the hits, which is why the list skips from button to back.
       t.button->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
     },
     kCentre,
     {"button", "back"},
     true},
    {"non-interactable group still takes the hit",
     [](EventsTest& t) { t.panel->gameObject()->AddComponent<CanvasGroup>()->interactable = false; },
     kCentre,
     {"button", "panel", "back"},
     false},
    {"non-interactable group two levels up",
     [](EventsTest& t) {
       // The wrapper has a rect but no image, so it never shows up among the hits. It shares the
       // screen's centre, so moving the panel under it without keeping the world position leaves
       // the panel where it was.
       GameObject* wrap = t.Rect("wrap", nullptr, {0.5f, 0.5f}, {1000, 1000});
       t.panel->transform()->SetParent(wrap->transform(), false);
       wrap->AddComponent<CanvasGroup>()->interactable = false;
       t.panel->gameObject()->AddComponent<CanvasGroup>();  // an interactable group below does not undo it
     },
     kCentre,
     {"button", "panel", "back"},
     false},
    {"transparent group still blocks",
     [](EventsTest& t) { t.panel->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0); },
     kCentre,
     {"button", "panel", "back"},
     true},
    {"raycastTarget off",
     [](EventsTest& t) { t.buttonImage->raycastTarget = false; },
     kCentre,
     {"panel", "back"},
     false},
    {"inactive button",
     [](EventsTest& t) { t.button->gameObject()->SetActive(false); },
     kCentre,
     {"panel", "back"},
     false},
    {"pointer filter keeps the right half",
     [](EventsTest& t) { t.buttonImage->pointerFilter = [](Vector2 local) { return local.x >= 0.5f; }; },
     kCentre + Vector2(-50, 0),
     {"panel", "back"},
     false},
    {"pointer filter passes the right half",
     [](EventsTest& t) { t.buttonImage->pointerFilter = [](Vector2 local) { return local.x >= 0.5f; }; },
     kCentre + Vector2(50, 0),
     {"button", "panel", "back"},
     true},
};

}  // namespace

// Checks three views of each row: the ordered hits, the plain over-UI answer and whether a tap
// reaches the button. Hits and clicks are separate columns because a non-interactable group still
// takes the ray but refuses the click.
TEST_F(EventsTest, HitTestsAndClicksThroughGroups) {
  for (const HitCase& c : kHitCases) {
    SCOPED_TRACE(c.name);
    // A fresh scene per case.
    SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("case"));
    // The fixture's pointers still refer to the scene that was just replaced, so everything is
    // built again before setup touches it.
    SetUp();
    c.setup(*this);
    EXPECT_EQ(NamesAt(c.point), c.want);
    EXPECT_EQ(events->IsPointerOverUI(c.point), !c.want.empty());
    // The counter belongs to the fixture and outlives the scene, so a click from the row before
    // would otherwise be counted here.
    clicks = 0;
    Tap(c.point);
    EXPECT_EQ(clicks, c.clickable ? 1 : 0);
  }
}

TEST_F(EventsTest, CanvasWithHigherSortingOrderIsTopmost) {
  GameObject* overlay = GameObject::Create("Overlay");
  overlay->AddComponent<Canvas>()->sortingOrder = 1;
  overlay->AddComponent<RectTransform>();
  ImageRect("cover", overlay, {0.5f, 0.5f}, {50, 50});
  EXPECT_EQ(NamesAt(kCentre), (std::vector<std::string>{"cover", "button", "panel", "back"}));
  Tap(kCentre);
  EXPECT_EQ(clicks, 0);  // the cover has no click handler, but it is on top and takes the press
  // Lifting the first canvas above the overlay's 1 reverses the stack at once; no frame has to run
  // before the next ray cast sees it.
  canvas->sortingOrder = 2;
  EXPECT_EQ(NamesAt(kCentre).front(), "button");
}

TEST_F(EventsTest, CurrentIsTheEventSystemOfTheActiveScene) {
  EXPECT_EQ(EventSystem::current(), events);
  events->set_enabled(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
  // Enabled again before the scene changes, so that the last null comes from the new scene having
  // no event system and not from the disabled one.
  events->set_enabled(true);
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>("other"));
  EXPECT_EQ(EventSystem::current(), nullptr);
}

// ---- drag threshold ----------------------------------------------------------

namespace {

// A threshold in pixels, a pointer path and the event names expected in order. The path needs at
// least one offset, since the last one is where the release happens.
struct DragCase {
  int threshold;
  std::vector<Vector2> moves;  // offsets from the press, one per frame, before the release at the last one
  std::vector<std::string> want;
};

class DragTest : public uitest::UIFixture, public ::testing::WithParamInterface<DragCase> {};

// A type outside the switch becomes "?", which no expected list holds, so a stray event fails the
// comparison.
const char* Name(PointerEventType t) {
  switch (t) {
    case PointerEventType::PointerDown: return "down";
    case PointerEventType::PointerUp: return "up";
    case PointerEventType::PointerClick: return "click";
    case PointerEventType::BeginDrag: return "begin";
    case PointerEventType::Drag: return "drag";
    case PointerEventType::EndDrag: return "end";
  }
  return "?";
}

}  // namespace

TEST_P(DragTest, ShortMovesClickAndLongOnesDragInOrder) {
  const DragCase& c = GetParam();
  MakeCanvas(1080, 1920);
  MakeEventSystem();
  events->pixelDragThreshold = c.threshold;
  Image* area = ImageRect("area", nullptr, {0.5f, 0.5f}, {800, 800});
  auto* trigger = area->gameObject()->AddComponent<EventTrigger>();
  std::vector<std::string> got;
  std::vector<PointerEventData> data;
  // Listens to every value from 0 to EndDrag, so the order across types is recorded too. A type
  // declared after EndDrag would go unheard.
  for (int i = 0; i <= static_cast<int>(PointerEventType::EndDrag); ++i) {
    auto type = static_cast<PointerEventType>(i);
    // type is captured by value because it lives for one pass of the loop only, while the two
    // lists are shared by reference. Each event is stored as a copy, so the checks below see it as
    // it was when it fired.
    trigger->AddListener(type, [&, type](PointerEventData& d) {
      got.push_back(Name(type));
      data.push_back(d);
    });
  }
  // The area spans x 140 to 940 and y 560 to 1360, so even the longest move of 40 pixels stays on
  // it. Whether a click comes is thus decided by the threshold alone.
  Vector2 press(500, 900);
  pointer->Press(press);
  rt.Step(1 / 60.f);
  // Stops one short of the end, because the last offset goes with the release. With offsets 5, 15,
  // 30, 30 and threshold 10, the drag begins at 15, continues at 30, and the release at the same
  // spot adds no further drag event.
  for (size_t i = 0; i + 1 < c.moves.size(); ++i) {
    pointer->Move(press + c.moves[i]);
    rt.Step(1 / 60.f);
  }
  pointer->Release(press + c.moves.back());
  rt.Step(1 / 60.f);
  EXPECT_EQ(got, c.want);
  for (const PointerEventData& d : data) EXPECT_EQ(d.pressPosition, press);
  EXPECT_EQ(data.back().position, press + c.moves.back());
}

// The threshold is compared with the straight-line distance, not with each axis: for 25, the
// offset (15, 15) is about 21.2 long and clicks, while (20, 20) is about 28.3 long and drags.
INSTANTIATE_TEST_SUITE_P(
    Threshold, DragTest,
    ::testing::Values(
        DragCase{10, {{0, 0}}, {"down", "up", "click"}}, DragCase{10, {{6, 0}, {9.9f, 0}}, {"down", "up", "click"}},
        DragCase{10, {{0, 10}}, {"down", "begin", "drag", "up", "end"}},  // at the threshold is a drag
        DragCase{10, {{5, 0}, {15, 0}, {30, 0}, {30, 0}}, {"down", "begin", "drag", "drag", "up", "end"}},
        DragCase{10, {{40, 0}, {0, 0}}, {"down", "begin", "drag", "drag", "up", "end"}},  // back home: no click
        DragCase{25, {{15, 15}}, {"down", "up", "click"}},                                // a raised threshold
        DragCase{25, {{20, 20}}, {"down", "begin", "drag", "up", "end"}}));

TEST_F(UIFixture, DragGoesToTheNearestDragHandlerAndClickStaysWithTheButton) {
  MakeCanvas(1080, 1920);
  MakeEventSystem();
  Image* area = ImageRect("area", nullptr, {0.5f, 0.5f}, {800, 800});
  std::vector<std::string> got;
  auto* trigger = area->gameObject()->AddComponent<EventTrigger>();
  trigger->AddListener(PointerEventType::BeginDrag, [&](PointerEventData& d) {
    got.push_back("begin");
    EXPECT_TRUE(d.dragging);
  });
  trigger->AddListener(PointerEventType::EndDrag, [&](PointerEventData&) { got.push_back("end"); });
  trigger->AddListener(PointerEventType::PointerClick, [&](PointerEventData&) { got.push_back("area click"); });
  Image* img = ImageRect("button", area->gameObject(), {0.5f, 0.5f}, {200, 200});
  auto* b = img->gameObject()->AddComponent<Button>();
  b->onClick.AddListener([&] { got.push_back("button click"); });

  Vector2 c(540, 960);
  pointer->Press(c);
  rt.Step(1 / 60.f);
  // The button is the topmost object with a press handler, so it takes the press although the area
  // behind it listens as well.
  EXPECT_EQ(events->pressedObject(0), img->gameObject());
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(img->tint(), b->pressedColor);
  pointer->Move(c + Vector2(0, 50));
  rt.Step(1 / 60.f);
  // The button handles no drags, so the drag goes up to its parent, while the press stayed with
  // the button.
  EXPECT_EQ(events->draggedObject(0), area->gameObject());
  // Still over the button, which reaches 100 pixels from its centre. The missing click therefore
  // comes from the drag and not from leaving the button.
  pointer->Release(c + Vector2(0, 50));
  rt.Step(1 / 60.f);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(img->tint(), b->normalColor);
  EXPECT_FALSE(events->IsDragging(0));

  // A press and release in one frame on the button clicks the button only.
  pointer->Press(c);
  pointer->Release(c);
  rt.Step(1 / 60.f);
  // Released off the button (threshold raised so it is no drag): no click.
  events->pixelDragThreshold = 500;
  pointer->Press(c);
  rt.Step(1 / 60.f);
  // x = 840 is past the button's edge at 640 but still on the area. Neither gets a click, since
  // press and release met different objects.
  pointer->Release(c + Vector2(300, 0));
  rt.Step(1 / 60.f);
  EXPECT_EQ(got, (std::vector<std::string>{"begin", "end", "button click"}));
}

TEST_F(UIFixture, QuickSecondClickCountsTwo) {
  MakeCanvas();
  MakeEventSystem();
  auto* trigger = ImageRect("area", nullptr, {0.5f, 0.5f}, {800, 800})->gameObject()->AddComponent<EventTrigger>();
  std::vector<int> counts;
  trigger->AddListener(PointerEventType::PointerClick, [&](PointerEventData& d) { counts.push_back(d.clickCount); });
  Vector2 c(540, 960);
  // The two clicks land 0.1 s apart and count 1 and 2. After the pause of 0.5 s below, the third
  // comes 0.6 s after the second and starts again at 1.
  for (int i = 0; i < 2; ++i) {
    pointer->Press(c);
    rt.Step(0.05f);
    pointer->Release(c);
    rt.Step(0.05f);
  }
  rt.Step(0.5f);
  pointer->Press(c);
  rt.Step(0.05f);
  pointer->Release(c);
  rt.Step(0.05f);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

// ---- buttons from code ---------------------------------------------------------

TEST_F(EventsTest, ClickFromCodeRespectsInteractable) {
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  Tap(kCentre);  // a refused button still takes the tap from the panel behind it
  EXPECT_EQ(clicks, 1);
  rt.Step(1 / 60.f);
  EXPECT_EQ(buttonImage->tint(), button->disabledColor);
  EXPECT_EQ(buttonImage->color(), Color::White());  // the tint never touches the colour

  button->interactable = true;
  // A group above the button refuses the click as well, even while the button's own flag is on.
  CanvasGroup* g = panel->gameObject()->AddComponent<CanvasGroup>();
  g->interactable = false;
  EXPECT_FALSE(button->Click());
  g->interactable = true;
  button->set_enabled(false);
  EXPECT_FALSE(button->Click());
  button->set_enabled(true);
  // Listeners may remove themselves while the click runs.
  int once = 0;
  int id = 0;
  // id is captured by reference because it gets its value only after the lambda has been built; a
  // copy would still hold 0 and remove the wrong listener.
  id = button->onClick.AddListener([&] {
    ++once;
    button->onClick.RemoveListener(id);
  });
  button->Click();
  button->Click();
  EXPECT_EQ(once, 1);
  // One click from the start and two from the calls just above; none of the refused ones counted.
  EXPECT_EQ(clicks, 3);
}
