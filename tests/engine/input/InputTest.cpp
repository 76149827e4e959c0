/*
 * Drives a real Runtime with an InputSystem in fixed steps and checks what the static Input and
 * Screen queries report frame by frame. Events arrive from JSON scripts, whose times are measured
 * against the stepped clock, or are pushed by hand and picked up by the next step. Input state
 * belongs to a single frame, so the order of pushing, stepping and querying matters throughout.
 * Script mistakes are checked through the exact log texts, which makes the wording of those
 * messages part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"

using namespace engine;

namespace {

// At this step a script time of 0.1 s falls in frame 6, 0.2 s in frame 12 and so on; the frame
// numbers in the tests rest on this.
constexpr float kDt = 1 / 60.f;

// Each test gets a new runtime and input system, so no events, options or held keys carry over
// from another test.
class InputTest : public ::testing::Test {
 protected:
  // Adding the source also applies what the script sets at once, such as its options and a screen
  // event at time 0, before any step is made.
  void Play(const std::string& json) {
    in.AddSource(std::make_shared<ScriptedInputSource>(InputScript::Parse(json, "test.json")));
  }
  // Steps one frame and returns this frame's touches.
  std::vector<Touch> Frame() {
    // The step comes first because the touches belong to the frame just stepped. They are copied
    // out so that a caller can still compare them after later steps.
    rt.Step(kDt);
    std::vector<Touch> out;
    out.reserve(static_cast<size_t>(Input::touchCount()));
    for (int i = 0; i < Input::touchCount(); ++i) out.push_back(Input::GetTouch(i));
    return out;
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anyone opens the path.
    std::ofstream(path) << text;
    return path;
  }
  Runtime rt;
  // Must stay below rt: members are initialized in the order they are declared, and Install needs
  // a constructed runtime.
  InputSystem& in = InputSystem::Install(rt);
};

}  // namespace

TEST_F(InputTest, ScriptedDragGivesPhasesDeltasAndTimesAtSixtyHertz) {
  // 30 steps over 0.5 s make one move per frame, each (160 - 100) / 30 = 2 across and (230 - 200)
  // / 30 = 1 up. The finger goes down in frame 6, moves in frames 7 to 36 and lifts in frame 37.
  Play(R"([{"t": 0.1, "drag": "touch", "id": 3, "from": [100, 200], "to": [160, 230], "duration": 0.5, "steps": 30}])");
  for (int f = 1; f <= 5; ++f) EXPECT_TRUE(Frame().empty()) << f;
  auto began = Frame();  // frame 6: t = 0.1
  ASSERT_EQ(began.size(), 1u);
  EXPECT_EQ(began[0].phase, TouchPhase::Began);
  EXPECT_EQ(began[0].fingerId, 3);
  EXPECT_EQ(began[0].position, Vector2(100, 200));
  EXPECT_EQ(began[0].deltaPosition, Vector2(0));
  EXPECT_EQ(began[0].deltaTime, 0);
  // The first finger also presses the primary mouse button.
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(100, 200));
  for (int k = 1; k <= 30; ++k) {
    auto t = Frame();
    ASSERT_EQ(t.size(), 1u) << k;
    EXPECT_EQ(t[0].phase, TouchPhase::Moved) << k;
    EXPECT_NEAR(t[0].deltaPosition.x, 2, 1e-3f) << k;
    EXPECT_NEAR(t[0].deltaPosition.y, 1, 1e-3f) << k;
    EXPECT_NEAR(t[0].deltaTime, kDt, 1e-5f) << k;
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
  }
  EXPECT_NEAR(Input::mousePosition().x, 160, 1e-3f);
  auto ended = Frame();  // lifted one step after arriving
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].phase, TouchPhase::Ended);
  // The last move already reached the end point, so lifting adds no movement.
  EXPECT_EQ(ended[0].deltaPosition, Vector2(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // An ended touch is reported for one frame and then leaves the list.
  EXPECT_TRUE(Frame().empty());
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, SparseSamplesGiveStationaryFramesAndTheTimeSinceTheLastSample) {
  // 5 steps over 0.5 s: one move every 6 frames.
  Play(
      R"([{"t": 0.1, "drag": "touch", "from": [0, 0], "to": [60, 30], "duration": 0.5, "steps": 5, "release": false}])");
  // Stops on the frame where the finger goes down, so the loop below starts one frame after Began
  // and meets the first move on its sixth pass.
  rt.RunFor(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  std::vector<TouchPhase> phases;
  for (int f = 0; f < 12; ++f) {
    auto t = Frame();
    ASSERT_EQ(t.size(), 1u);
    phases.push_back(t[0].phase);
    if (t[0].phase == TouchPhase::Moved) {
      // 60 / 5 = 12 per move. The delta time is the 0.1 s since the previous sample, not the 1/60
      // s of the frame, so dividing the two gives the finger's true speed.
      EXPECT_NEAR(t[0].deltaPosition.x, 12, 1e-3f);
      EXPECT_NEAR(t[0].deltaTime, 0.1f, 1e-4f);
    } else {
      EXPECT_EQ(t[0].deltaPosition, Vector2(0));
    }
  }
  using P = TouchPhase;
  std::vector<P> want = {P::Stationary, P::Stationary, P::Stationary, P::Stationary, P::Stationary, P::Moved,
                         P::Stationary, P::Stationary, P::Stationary, P::Stationary, P::Stationary, P::Moved};
  EXPECT_EQ(phases, want);
  // Runs to about 1.3 s, well past the end of the drag at 0.6 s.
  rt.RunFor(1.0f);
  EXPECT_EQ(Input::touchCount(), 1);  // release: false keeps the finger down
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, PressAndReleaseInOneFrameShowInTwoFramesAndTapsCount) {
  // hold 0: down and up fall into one frame.
  Play(R"([
    {"t": 0.10, "touch": "tap", "x": 100, "y": 100, "hold": 0},
    {"t": 0.30, "touch": "tap", "x": 110, "y": 95, "hold": 0.05},
    {"t": 0.50, "touch": "tap", "x": 120, "y": 100},
    {"t": 0.70, "touch": "tap", "x": 400, "y": 400},
    {"t": 1.50, "touch": "tap", "x": 400, "y": 400},
    {"t": 1.70, "touch": "down", "x": 400, "y": 400},
    {"t": 2.50, "touch": "up"},
    {"t": 2.60, "touch": "down", "x": 400, "y": 400}
  ])");
  std::vector<int> taps;
  std::vector<std::pair<int, TouchPhase>> first;  // frame, phase of the first tap
  // 170 frames are about 2.8 s, enough to include the last press at 2.60 s.
  for (int f = 1; f <= 170; ++f) {
    auto t = Frame();
    if (t.empty()) continue;
    // Frame 8 is included to show that the first tap is gone by then: down in frame 6, up held
    // back to frame 7, nothing after.
    if (f <= 8) first.emplace_back(f, t[0].phase);
    if (t[0].phase == TouchPhase::Began) taps.push_back(t[0].tapCount);
    // Frame 100 is about 1.67 s, so this covers the release at 2.50 s, which names no position and
    // must keep the one from the press.
    if (t[0].phase == TouchPhase::Ended && f > 100) {
      EXPECT_EQ(t[0].position, Vector2(400, 400));  // up without x, y
    }
  }
  EXPECT_EQ(first, (std::vector<std::pair<int, TouchPhase>>{{6, TouchPhase::Began}, {7, TouchPhase::Ended}}));
  // Quick taps near each other count on; far away, too slow, or after a long press start over.
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3, 1, 1, 2, 1}));
}

TEST_F(InputTest, HeldMouseButtonActsAsTouchZeroWhenAsked) {
  Play(R"({"mouseAsTouch": true, "events": [
    {"t": 0.1, "drag": "mouse", "from": [10, 20], "to": [40, 20], "duration": 0.05, "steps": 3},
    {"t": 0.5, "mouse": "down", "button": 1, "x": 5, "y": 5}
  ]})");
  // The option comes from the script and is in force as soon as the source is added, before the
  // first step.
  EXPECT_TRUE(in.options().mouseAsTouch);
  rt.RunFor(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(10, 20));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // 3 steps over 0.05 s are one move per frame, each (40 - 10) / 3 = 10 across.
  for (int k = 0; k < 3; ++k) {
    auto t = Frame();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].phase, TouchPhase::Moved);
    EXPECT_NEAR(t[0].deltaPosition.x, 10, 1e-3f);
  }
  // Using at() makes a missing touch throw, which fails the test instead of reading past the end.
  EXPECT_EQ(Frame().at(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  rt.RunFor(0.5f);
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_EQ(Input::touchCount(), 0);  // only the left button

  // Off: the same mouse drag gives no touch.
  Runtime other;
  // From here on the static Input queries are expected to answer for this second system, not for
  // the fixture's. It starts with its own options, so the mouseAsTouch set by the first script
  // must not show up here.
  InputSystem& in2 = InputSystem::Install(other);
  in2.AddSource(std::make_shared<ScriptedInputSource>(InputScript::Parse(
      R"([{"t": 0.0, "drag": "mouse", "from": [10, 20], "to": [40, 20], "duration": 0.05}])", "off.json")));
  other.Step(kDt);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeysGoDownStayHeldAndComeUpOverFrames) {
  // The second W down arrives while the key is already held and must change nothing: frame 7 has
  // to show a held key, not another press.
  Play(R"([
    {"t": 0.1, "key": "down", "code": "W"},
    {"t": 0.1, "key": "down", "code": "W"},
    {"t": 0.2, "key": "up", "code": "W"},
    {"t": 0.3, "key": "press", "code": "Escape", "hold": 0}
  ])");
  // One key's three answers in one frame. A press counts as down and held together, while in the
  // frame of the release the key no longer counts as held.
  struct Seen {
    bool down, held, up;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> w, esc;
  for (int f = 1; f <= 20; ++f) {
    rt.Step(kDt);
    w.push_back({Input::GetKeyDown(KeyCode::W), Input::GetKey(KeyCode::W), Input::GetKeyUp(KeyCode::W)});
    esc.push_back(
        {Input::GetKeyDown(KeyCode::Escape), Input::GetKey(KeyCode::Escape), Input::GetKeyUp(KeyCode::Escape)});
  }
  Seen none{false, false, false}, down{true, true, false}, held{false, true, false}, up{false, false, true};
  for (int f = 0; f < 20; ++f) {
    // Frames are 1-based: 6 = 0.1 s, 12 = 0.2 s, 18 = 0.3 s.
    int frame = f + 1;
    Seen wantW = frame < 6 ? none : frame == 6 ? down : frame < 12 ? held : frame == 12 ? up : none;
    // Press and release of Escape both fall at 0.3 s. The release is held back one frame, so that
    // code polling once per frame sees the key go down in 18 and come up in 19.
    Seen wantEsc = frame == 18 ? down : frame == 19 ? up : none;
    EXPECT_EQ(w[f], wantW) << "frame " << frame;
    EXPECT_EQ(esc[f], wantEsc) << "frame " << frame;
  }
}

TEST_F(InputTest, ScrollWheelAxisLastsOneFrame) {
  LogCapture log;
  Play(R"([{"t": 0.1, "scroll": 2}, {"t": 0.1, "scroll": [1, -0.5]}])");
  rt.RunFor(0.1f);
  // Both scroll events land in the same frame and add up: a bare number is vertical, so y is 2 -
  // 0.5 = 1.5 and x is 1. The axis reads a tenth of the vertical sum.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.15f);
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(1, 1.5f));
  rt.Step(kDt);
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0);
  EXPECT_EQ(Input::GetAxis("Mouse Wheel"), 0);
  // The unknown name is asked for twice on purpose: the message must be logged once, or code
  // polling each frame would flood the log.
  EXPECT_EQ(Input::GetAxis("Mouse Wheel"), 0);
  EXPECT_EQ(log.Count("Input.GetAxis: no axis named \"Mouse Wheel\" (known: \"Mouse ScrollWheel\", \"Mouse X\", "
                      "\"Mouse Y\"); it reads 0"),
            1u);
}

TEST_F(InputTest, ScreenEventsChangeTheScreenWhenDue) {
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  EXPECT_EQ(Screen::dpi(), 0);
  Play(R"([{"t": 0, "screen": {"width": 1080, "height": 1920, "dpi": 440}},
           {"t": 0.5, "screen": {"dpi": 0}}])");
  // Due at once: before the first frame.
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_EQ(Screen::dpi(), 440);
  // 27 frames, still short of the second event; the 3 frames run afterwards reach 0.5 s.
  rt.RunFor(0.45f);
  EXPECT_EQ(Screen::dpi(), 440);
  rt.RunFor(0.05f);
  EXPECT_EQ(Screen::dpi(), 0);
  // An event that names only dpi leaves the size as it was.
  EXPECT_EQ(Screen::width(), 1080);
}

TEST_F(InputTest, BadScriptEventsAreReportedWithTheirPlaceAndTheRestIsUsed) {
  LogCapture log;
  std::string path = WriteFile("bad_events.json", R"({"touchSupported": true, "speed": 2, "events": [
    {"t": 0.1, "touch": "down", "x": 10, "y": 10},
    {"t": 0.2, "touch": "press", "x": 10, "y": 10},
    {"touch": "up"},
    {"t": 0.3, "key": "down", "code": "Enter"},
    {"t": 0.3, "touch": "move", "x": "12", "y": 10},
    {"t": 0.4, "touch": "up", "x": 10, "y": 10, "finger": 1},
    {"t": 0.5, "drag": "touch", "from": [0, 0], "to": [1, 1]},
    {"t": 0.6, "mouse": "down", "key": "up"},
    42
  ]})");
  auto src = in.AddScript(path);
  // Top-level settings still apply although other parts of the same file are rejected.
  EXPECT_TRUE(in.touchSupported);
  EXPECT_TRUE(Input::touchSupported());
  std::string f = "InputScript: " + path + ": ";
  // Places are paths into the JSON with indices counted from zero, so /events/3 is the fourth
  // entry. An entry with an error is dropped whole and gives one message.
  std::vector<std::string> wantErrors = {
      f + "/events/1/touch: unknown touch action \"press\" (one of down, move, up, cancel, tap); event skipped",
      f + "/events/2: missing the time \"t\"; event skipped",
      f + "/events/3/code: unknown key \"Enter\" (names like \"W\", \"7\", \"Escape\", \"Space\", \"F1\"); event skipped",
      f + "/events/4/x: expected a number; event skipped",
      f + "/events/6: missing \"duration\"; event skipped",
      f + "/events/7: more than one event kind (mouse and key); event skipped",
      f + "/events/8: an event is a JSON object; event skipped",
  };
  EXPECT_EQ(log.Texts(LogLevel::Error), wantErrors);
  // An unknown field is only a warning and its event is still used, which is why the touch up at
  // index 5 plays below.
  EXPECT_EQ(log.Texts(LogLevel::Warning), (std::vector<std::string>{f + "/events/5/finger: unknown field; ignored",
                                                                    f + "/speed: unknown field; ignored"}));
  // The good events play: down at 0.1, up at 0.4.
  ASSERT_EQ(src->script().events().size(), 2u);
  rt.RunFor(0.1f);
  EXPECT_EQ(Input::touchCount(), 1);
  rt.RunFor(0.3f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(src->finished());
}

TEST_F(InputTest, UnreadableScriptsGiveOneErrorAndNoInput) {
  LogCapture log;
  std::string path = WriteFile("broken.json", "[{\"t\": 0.1, \"touch\": \"down\",, }]");
  auto src = in.AddScript(path);
  EXPECT_FALSE(src->script().loaded());
  EXPECT_TRUE(src->script().events().empty());
  // Has to be an ASSERT, because the next check indexes the first entry.
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  // Searching backwards from position 0 tests for a prefix, which leaves the JSON parser's own
  // wording after the bracket unchecked. Byte 29, counted from 1, is the second of the two commas.
  EXPECT_EQ(log.Texts(LogLevel::Error)[0].rfind("InputScript: " + path + ": byte 29: not valid JSON (", 0), 0u)
      << log.Texts(LogLevel::Error)[0];
  log.Clear();
  in.AddScript(::testing::TempDir() + "does_not_exist.json");
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"InputScript: " + ::testing::TempDir() +
                                      "does_not_exist.json: cannot open the file; no input from this script"}));
  log.Clear();
  const std::string huge = ::testing::TempDir() + "huge_script.json";
  std::ofstream(huge) << "[]";
  // One byte over the limit: 32 x 1024 x 1024 + 1 = 33554433, the number in the message below.
  // Growing the file this way avoids writing 32 MiB of data.
  std::filesystem::resize_file(huge, InputScript::kMaxScriptBytes + 1);  // sparse
  in.AddScript(huge);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"InputScript: " + huge +
                                      ": the file has 33554433 bytes, more than the 32 MiB a "
                                      "script may have; no input from this script"}));
  std::filesystem::remove(huge);
  rt.RunFor(0.5f);
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, ScriptsThatMakeTooManyEventsOrRepeatAKeyAreNamed) {
  LogCapture log;
  // Eleven drags of 100000 steps each: a short file, 1.1 million events.
  std::string drags = "[";
  for (int i = 0; i < 11; ++i)
    drags += std::string(i ? "," : "") +
             R"({"t": 0, "drag": "touch", "from": [0, 0], "to": [9, 9], "duration": 1, "steps": 100000})";
  drags += "]";
  InputScript many = InputScript::Parse(drags, "drags.json");
  // Going over the limit rejects the whole script; it does not keep the first million events.
  EXPECT_FALSE(many.loaded());
  EXPECT_TRUE(many.events().empty());
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"InputScript: drags.json: /: makes more than 1000000 events, the most a script "
                                      "may have; no input from this script"}));
  log.Clear();

  // The second "events" list counts, as the last of two equal keys does.
  InputScript twice = InputScript::Parse(
      R"({"events": [{"t": 0.1, "touch": "tap", "x": 1, "y": 1}], "events": [{"t": 0.2, "key": "down", "code": "W"}]})",
      "twice.json");
  // A repeated key gives a warning, not an error, so the script still counts as loaded.
  EXPECT_TRUE(twice.loaded());
  ASSERT_EQ(twice.events().size(), 1u);
  EXPECT_EQ(twice.events()[0].type, InputEventType::KeyDown);
  // Column 58, counted from 1, is the opening quote of the second "events" key.
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{"InputScript: twice.json: line 1, column 58: duplicate key \"events\"; the last "
                                      "one counts"}));
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());

  // A screenshot is made at the scripted screen's size: 65536 x 65536 asked
  // for a 16 GiB picture.
  log.Clear();
  InputScript huge = InputScript::Parse(R"([{"t": 0, "screen": {"width": 65536, "height": 65536}}])", "huge.json");
  // The top level is a plain list here, so the place in the message starts with the index, /0, and
  // not with /events.
  EXPECT_TRUE(huge.events().empty());
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{"InputScript: huge.json: /0/screen/width: expected a whole number from 1 to "
                                      "16384; event skipped"}));
}

TEST_F(InputTest, EventsComeOutByTimeAndEqualTimesKeepTheFileOrder) {
  const char* codes[] = {"A", "B", "C", "D", "E", "F", "G"};
  std::string text = "[";
  std::vector<std::pair<double, KeyCode>> want;
  for (int i = 0; i < 300; ++i) {
    // The times come out of order: i from 0 to 4 gives 0, 0.2, 0.4, 0.1, 0.3, and then the pattern
    // repeats, so 60 events share each time. Entries of equal time are 5 apart in i, which moves
    // the key code on by one (15 % 7 = 1), so a swap of neighbours would be noticed.
    const double t = 0.1 * ((i * 7) % 5);
    const char* code = codes[(i * 3) % 7];
    text +=
        std::string(i ? "," : "") + "{\"t\": " + std::to_string(t) + ", \"key\": \"down\", \"code\": \"" + code + "\"}";
    want.emplace_back(t, KeyCodeFromName(code));
  }
  text += "]";
  // The comparison looks at the time alone; it is the stable sort that keeps equal times in file
  // order. A plain sort would give no such promise.
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  InputScript script = InputScript::Parse(text, "order.json");
  ASSERT_EQ(script.events().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    // The times went through six-decimal text, so 0.1 * 3 may differ from the parsed 0.3 in its
    // last bits. This comparison allows for that.
    EXPECT_DOUBLE_EQ(script.events()[i].time, want[i].first);
    EXPECT_EQ(script.events()[i].key, want[i].second);
  }
}

TEST_F(InputTest, PushedEventsAndSafeAnswers) {
  LogCapture log;
  in.Push(InputEvent::TouchAt(InputEventType::TouchDown, 7, {5, 5}));
  in.Push(InputEvent::TouchAt(InputEventType::TouchDown, 8, {50, 50}));
  // Pushed events wait for the next step, so both fingers go down in the same frame.
  rt.Step(kDt);
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 8);
  // Only the first finger drives the mouse.
  EXPECT_EQ(Input::mousePosition(), Vector2(5, 5));
  in.Push(InputEvent::TouchAt(InputEventType::TouchCancel, 7, {5, 5}));
  in.Push(InputEvent::TouchAt(InputEventType::TouchMove, 8, {53, 54}));
  rt.Step(kDt);
  // The cancelled finger still holds index 0 in this frame, and finger 8 moves up only after the
  // next step. Code that follows a finger should therefore go by fingerId, not by index.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vector2(3, 4));
  rt.Step(kDt);
  EXPECT_EQ(Input::touchCount(), 1);
  Touch bad = Input::GetTouch(4);
  EXPECT_EQ(bad.fingerId, 0);
  EXPECT_TRUE(log.Contains("Input.GetTouch: index 4 out of range (1 touches); a default touch is returned"));
  // Button and key numbers outside the known range read as not pressed, so callers need not check
  // them first.
  EXPECT_FALSE(Input::GetMouseButton(99));
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(9999)));
}

TEST_F(InputTest, TheDocumentedExamplePlaysWithoutComplaint) {
  // Built from the source directory, so the test does not depend on where it is started.
  std::ifstream doc(std::string(QUINDLE_SOURCE_DIR) + "/docs/input-script.md");
  ASSERT_TRUE(doc);
  std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  // The last JSON block in the document is the one played, so a block added after it would be
  // tested in its place. The 8 added below is the length of the opening fence with its newline.
  size_t start = text.rfind("```json\n");
  ASSERT_NE(start, std::string::npos);
  start += 8;
  std::string example = text.substr(start, text.find("```", start) - start);
  LogCapture log;
  auto script = InputScript::Parse(example, "example");
  EXPECT_TRUE(script.loaded());
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  Play(example);
  EXPECT_EQ(Screen::dpi(), 440);
  rt.RunFor(0.25f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.touchSupported);
  rt.RunFor(1.0f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The times and positions checked here come from the document's example, so changing that
  // example means changing these numbers too.
  EXPECT_NEAR(Input::GetTouch(0).position.x, 780, 1e-2f);
}

TEST_F(InputTest, FocusLossLetsGoOfHeldKeysButtonsAndFingers) {
  // Held for a while: all come up in the frame focus goes.
  in.Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::W));
  in.Push(InputEvent::Mouse(InputEventType::MouseDown, 1, {5, 5}));
  in.Push(InputEvent::TouchAt(InputEventType::TouchDown, 3, {20, 20}));
  rt.Step(kDt);
  // The second step takes the presses out of their first frame, so that they count as held and can
  // be released at once.
  rt.Step(kDt);
  ASSERT_TRUE(Input::GetKey(KeyCode::W));
  ASSERT_TRUE(Input::GetMouseButton(0));  // finger 3 plays the mouse
  in.Push(InputEvent::Of(InputEventType::FocusLost));
  rt.Step(kDt);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  // Button 1 was pressed by the mouse and button 0 by the finger; losing focus has to release
  // both.
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  rt.Step(kDt);
  EXPECT_FALSE(Input::anyKey());
  EXPECT_EQ(Input::touchCount(), 0);

  // Pressed in the very frame focus goes: down this frame, up the next.
  in.Push(InputEvent::KeyEvent(InputEventType::KeyDown, KeyCode::Space));
  in.Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, {1, 1}));
  // Order matters: the presses are queued ahead of the focus loss, so there is something to let go
  // of. The release waits a frame, as it does for a press and release that share one.
  in.Push(InputEvent::Of(InputEventType::FocusLost));
  rt.Step(kDt);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  rt.Step(kDt);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  rt.Step(kDt);
  EXPECT_FALSE(Input::anyKey());
  // With nothing held any more, the mouse case below starts from an idle state.
  EXPECT_EQ(Input::touchCount(), 0);
  // The finger the held left button plays is cancelled, not ended as a tap.
  in.options().mouseAsTouch = true;
  // The option was switched on directly and takes effect for this press, without a script or a new
  // system.
  in.Push(InputEvent::Mouse(InputEventType::MouseDown, 0, {7, 7}));
  rt.Step(kDt);
  in.Push(InputEvent::Of(InputEventType::FocusLost));
  rt.Step(kDt);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}
