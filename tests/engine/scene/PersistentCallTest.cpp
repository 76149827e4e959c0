/*
 * Checks calls that a scene file binds to a Button or an EventTrigger: records naming a target
 * object, a component type, a method and at times an argument. The tests write JSON through the
 * fixture, load it as the active scene, fire the button or pointer event, and compare what
 * Switchboard recorded with one string, which shows order, overload choice and argument conversion
 * together. Load errors are read from the fixture's log and from the count the load hands back.
 * Objects are found by root index, so their order in the JSON matters.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Operations.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFileFixture.h"
#include "engine/scene/SceneWriter.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/scene/internal/SceneManagerInternal.h"

namespace scenefile_test {

// Records every call it receives, as "Op" or "Op(argument)".
class Switchboard : public Component {
  QUINDLE_COMPONENT(Switchboard)
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Say(const std::string& s) { calls.push_back("Say(" + s + ")"); }
  void Count(int32_t n) { calls.push_back("Count(" + std::to_string(n) + ")"); }
  void Flag(bool b) { calls.push_back(b ? "Flag(true)" : "Flag(false)"); }
  void Fade() { calls.push_back("Fade"); }
  // std::to_string writes six decimals, so 0.25 becomes "0.250000" and the first four characters
  // leave "0.25". A negative value would lose a digit: -0.25 would be cut to "-0.2".
  void Fade(float t) { calls.push_back("Fade(" + std::to_string(t).substr(0, 4) + ")"); }
  void Paint(const std::shared_ptr<Swatch>& s) {
    calls.push_back(s && s->color == Color::Red() ? "Paint(red)" : "Paint(?)");
  }
  void Tint(const Color& c) {
    char text[32];
    // Two decimals hide the rounding of 8-bit colours: 128/255 is 0.50196 and prints as 0.50.
    // Components from 0 to 1 give 25 characters, which fit the buffer.
    std::snprintf(text, sizeof text, "Tint(%.2f %.2f %.2f %.2f)", c.r, c.g, c.b, c.a);
    calls.push_back(text);
  }
  void Wipe() { calls.push_back("Wipe"); }

  void VisitOperations(OperationVisitor& v) override {
    // The error for an unknown method lists the names in this order. Fade is entered twice but
    // listed once, and the menu-only Wipe is listed too.
    v.Operation("Ping", &Switchboard::Ping);
    v.Operation("Say", &Switchboard::Say);
    v.Operation("Count", &Switchboard::Count);
    v.Operation("Flag", &Switchboard::Flag);
    // Fade is overloaded, so &Switchboard::Fade alone would be ambiguous and the cast picks the
    // member. Both share one name; whether the call has an argument decides which one runs.
    v.Operation("Fade", static_cast<void (Switchboard::*)()>(&Switchboard::Fade));
    v.Operation("Fade", static_cast<void (Switchboard::*)(float)>(&Switchboard::Fade));
    v.Operation("Paint", &Switchboard::Paint);
    v.Operation("Tint", &Switchboard::Tint);
    v.MenuOperation("Wipe", &Switchboard::Wipe);
  }
};

}  // namespace scenefile_test

using scenefile_test::Switchboard;
QUINDLE_REGISTER_COMPONENT(Switchboard)

namespace scenefile_test {
namespace {

// "Ping" and "Say(hi)" give "Ping Say(hi)", and no calls give an empty string. The pointer is not
// checked, so callers must know that the component exists.
std::string Calls(const Switchboard* s) {
  std::string out;
  for (const std::string& c : s->calls) out += (out.empty() ? "" : " ") + c;
  return out;
}

// Pastes onClick in as it is, so it must be a whole JSON value; the callers pass an array. Board
// is root 0 and Go is root 1, which fixes the error path /objects/1/components/0/fields/onClick.
// The text ends in "]}", closing the object list and the document, and the menu test cuts exactly
// these two characters to add an object.
std::string Scene1(const std::string& onClick) {
  return R"({"objects": [
    {"name": "Board", "id": "board", "components": [{"type": "Switchboard"}, {"type": "SceneMarker"}]},
    {"name": "Go", "id": "go", "components": [{"type": "Button", "fields": {"onClick": )" +
         onClick + R"(}}]}]})";
}

// One click target is named by path ("Board") and the others by id, to show that both forms reach
// the same object. Fade comes without and with an argument, so the record shows which overload was
// taken.
TEST_F(SceneFileTest, BoundCallsRunInFileOrderBeforeCodeListeners) {
  Write("scenes/Calls.json", R"({"objects": [
    {"name": "Board", "id": "board", "components": [{"type": "Switchboard"}]},
    {"name": "Go", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping"},
      {"target": {"ref": "Board"}, "component": "Switchboard", "method": "Say", "argument": "hi"},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Count", "argument": -3},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Flag", "argument": true},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Fade"},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Fade", "argument": 0.25},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Paint", "argument": {"asset": "builtin:Red"}},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Tint", "argument": "#FF800080"},
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Tint", "argument": [0.25, 0.5, 1, 1]}
    ]}}]},
    {"name": "Area", "components": [{"type": "EventTrigger", "fields": {"triggers": [
      {"eventID": "BeginDrag", "callback": [{"target": {"ref": "#board"}, "component": "Switchboard", "method": "Say", "argument": "drag"}]},
      {"eventID": "PointerClick", "callback": [{"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping"}]}
    ]}}]}]})");
  // Starts at -1 so that a load which leaves the count alone cannot pass for one without errors.
  int errors = -1;
  Scene* s = LoadActive("Calls", &errors);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  auto* board = s->rootObjects()[0]->GetComponent<Switchboard>();
  auto* button = s->rootObjects()[1]->GetComponent<Button>();
  button->onClick.AddListener([&] { board->calls.push_back("code"); });
  ASSERT_TRUE(button->Click());
  // "#FF800080" is red 255, green 128, blue 0 and alpha 128, divided by 255: 1.00 0.50 0.00 0.50.
  // The array form gives the four components directly. "code" stands last because the listener
  // added in code runs after the calls from the file.
  EXPECT_EQ(Calls(board),
            "Ping Say(hi) Count(-3) Flag(true) Fade Fade(0.25) Paint(red) Tint(1.00 0.50 0.00 0.50) "
            "Tint(0.25 0.50 1.00 1.00) code");

  board->calls.clear();
  auto* area = s->rootObjects()[2]->GetComponent<EventTrigger>();
  EXPECT_TRUE(area->HandlesPointerEvent(PointerEventType::BeginDrag));
  EXPECT_FALSE(area->HandlesPointerEvent(PointerEventType::Drag));
  PointerEventData data;
  area->OnPointerEvent(PointerEventType::BeginDrag, data);
  area->OnPointerEvent(PointerEventType::PointerClick, data);
  EXPECT_EQ(Calls(board), "Say(drag) Ping");
}

// Each bad call is one line naming the file and the place; the button goes
// without that call and keeps the good one beside it.
TEST_F(SceneFileTest, BadCallsAreReportedWhereTheyAreAndLeftOut) {
  const std::string good = R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping"})";
  // The error texts start where the path to call 0 ends. One beginning with ":" blames the call as
  // a whole, as for a missing "method"; one beginning with "/" goes on to the member at fault.
  struct Case {
    const char* call;
    const char* error;  // after "scene assets/scenes/Bad.json: /objects/1/components/0/fields/onClick/0"
  } cases[] = {
      {R"({"target": {"ref": "#nobody"}, "component": "Switchboard", "method": "Ping"})",
       "/target: no object with id \"nobody\""},
      {R"({"target": {"ref": "#board"}, "component": "Switchbored", "method": "Ping"})",
       "/component: unknown component type Switchbored"},
      {R"({"target": {"ref": "#go"}, "component": "Switchboard", "method": "Ping"})",
       "/component: the object \"#go\" has no Switchboard"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Pong"})",
       "/method: Switchboard has no operation Pong (it has Ping, Say, Count, Flag, Fade, Paint, Tint, Wipe)"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Tint"})",
       ": Switchboard.Tint takes one argument (a colour)"},
      {R"({"target": {"ref": "#board"}, "component": "SceneMarker", "method": "Ping"})",
       "/method: SceneMarker has no operation Ping (it has none)"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping", "argument": 1})",
       "/argument: Switchboard.Ping takes no argument"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Say"})",
       ": Switchboard.Say takes one argument (text)"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Say", "argument": 4})",
       "/argument: expected text, found number"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Count", "argument": 1.5})",
       "/argument: expected an integer, found number"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Paint", "argument": {"asset": "swatches/None.json"}})",
       "/argument: missing asset swatches/None.json"},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard"})", ": a call needs its \"method\""},
      {R"({"target": null, "component": "Switchboard", "method": "Ping"})", ": a call needs its \"target\""},
      {R"({"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping", "args": 1})",
       "/args: unknown field of a call"},
      {R"("Ping")",
       ": expected a call {\"target\": {\"ref\": ...}, \"component\": ..., \"method\": ...}, found string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    log.Clear();
    Write("scenes/Bad.json", Scene1(std::string("[") + c.call + ", " + good + "]"));
    Scene* s = LoadActive("Bad");
    ASSERT_NE(s, nullptr);
    auto errors = log.Texts(LogLevel::Error);
    std::string expected =
        std::string("scene assets/scenes/Bad.json: /objects/1/components/0/fields/onClick/0") + c.error;
    // Looks through the whole error list, since a missing asset can bring a further line besides
    // the one that names the call.
    EXPECT_NE(std::find(errors.begin(), errors.end(), expected), errors.end()) << "got: " << FirstError();
    auto* board = s->rootObjects()[0]->GetComponent<Switchboard>();
    auto* button = s->rootObjects()[1]->GetComponent<Button>();
    ASSERT_TRUE(button->Click());
    // The unknown extra member is reported but the call itself is sound.
    EXPECT_EQ(Calls(board), std::string(c.error).starts_with("/args") ? "Ping Ping" : "Ping");
  }
}

// The call names its target by the path "Panel", the template root's own name, although the placed
// copies are called A and B. It must resolve inside its own copy: A is not clicked, and its empty
// record shows that the other two did not reach it.
TEST_F(SceneFileTest, CallsInATemplateNameTheirOwnInstance) {
  Write("resources/Panel.json", R"({"name": "Panel", "components": [{"type": "Switchboard"}],
    "children": [{"name": "Close", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "Panel"}, "component": "Switchboard", "method": "Say", "argument": "close"}]}}]}]})");
  Write("scenes/Two.json", R"({"objects": [{"template": "resources/Panel.json", "name": "A"},
                                           {"template": "resources/Panel.json", "name": "B"}]})");
  int errors = -1;
  Scene* s = LoadActive("Two", &errors);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  GameObject* made = Resources::Instantiate("Panel");
  ASSERT_NE(made, nullptr);
  rt.Step(1 / 60.f);
  s->rootObjects()[1]->transform()->Find("Close")->gameObject()->GetComponent<Button>()->Click();
  made->transform()->Find("Close")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(Calls(s->rootObjects()[0]->GetComponent<Switchboard>()), "");
  EXPECT_EQ(Calls(s->rootObjects()[1]->GetComponent<Switchboard>()), "Say(close)");
  EXPECT_EQ(Calls(made->GetComponent<Switchboard>()), "Say(close)");
}

// A menu-only operation binds in a declared menu scene loaded by its name,
// templates it places included, and nowhere else: not in another scene, not
// in the same file opened by path, not in a template placed at run time.
TEST_F(SceneFileTest, MenuOnlyOperationsBindOnlyInTheMenuScenes) {
  // The id "board" belongs both to the scene's first object and to the template's root. The two do
  // not clash: a call reaches the one in its own file.
  const std::string wipe = R"([{"target": {"ref": "#board"}, "component": "Switchboard", "method": "Wipe"}])";
  const std::string refused =
      "/objects/1/components/0/fields/onClick/0/method: Switchboard.Wipe belongs to the "
      "game's own menu (progress, settings, links, purchases); a level may not bind it, so "
      "this call is refused";
  Write("resources/Wiper.json", R"({"name": "Wiper", "id": "board", "components": [{"type": "Switchboard"}],
    "children": [{"name": "Go", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Wipe"}]}}]}]})");
  const std::string placed = R"(, {"template": "resources/Wiper.json"}]})";
  const std::string file = Scene1(wipe);
  // Cutting the closing "]}" reopens the object list; placed then adds the template as root 2 and
  // closes it again. Room and Lobby get the same text, so the scene's name alone decides what may
  // bind.
  Write("scenes/Room.json", file.substr(0, file.size() - 2) + placed);
  Write("scenes/Lobby.json", file.substr(0, file.size() - 2) + placed);
  // Must come before Lobby is loaded, because calls are bound or refused during the load.
  SceneLoader::DeclareMenuScene("Lobby");
  // Clicks the scene's own button and the one in the placed template, then returns both records
  // with a bar between: "Wipe|Wipe" when both were bound, "|" when neither was. It checks no
  // pointer, so the scene must have roots 0, 1 and 2.
  auto clicks = [](Scene* s) {
    auto* board = s->rootObjects()[0]->GetComponent<Switchboard>();
    s->rootObjects()[1]->GetComponent<Button>()->Click();
    GameObject* wiper = s->rootObjects()[2];
    wiper->transform()->Find("Go")->gameObject()->GetComponent<Button>()->Click();
    return Calls(board) + "|" + Calls(wiper->GetComponent<Switchboard>());
  };

  int errors = -1;
  Scene* lobby = LoadActive("Lobby", &errors);
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  EXPECT_EQ(clicks(lobby), "Wipe|Wipe");

  log.Clear();
  Scene* room = LoadActive("Room", &errors);
  ASSERT_NE(room, nullptr);
  // One error is for the scene's own call and one for the call inside the placed template, which
  // is reported under the template's file and not under the scene's.
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(log.Contains("scene assets/scenes/Room.json: " + refused)) << FirstError();
  EXPECT_TRUE(
      log.ContainsSubstring("template assets/resources/Wiper.json: /children/0/components/0/fields/"
                            "onClick/0/method: Switchboard.Wipe belongs to"));
  EXPECT_EQ(clicks(room), "|");

  log.Clear();
  std::unique_ptr<Scene> byPath = SceneLoader::LoadFile(Full("scenes/Lobby.json"), &errors);
  ASSERT_NE(byPath, nullptr);
  EXPECT_EQ(errors, 2);
  // LoadFile hands its caller a scene that is not yet active. After the move byPath is empty, so
  // the next line takes the scene from the manager.
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::move(byPath));
  EXPECT_EQ(clicks(rt.scenes().activeScene()), "|");

  log.Clear();
  GameObject* made = Resources::Instantiate("Wiper");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Switchboard.Wipe belongs to")) << FirstError();
  made->transform()->Find("Go")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(Calls(made->GetComponent<Switchboard>()), "");
}

TEST_F(SceneFileTest, ACallToADestroyedComponentDoesNothing) {
  Write("scenes/Gone.json", Scene1(R"([{"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping"}])"));
  Scene* s = LoadActive("Gone");
  ASSERT_NE(s, nullptr);
  rt.Step(1 / 60.f);
  auto* button = s->rootObjects()[1]->GetComponent<Button>();
  auto* board = s->rootObjects()[0]->GetComponent<Switchboard>();
  ASSERT_TRUE(button->Click());
  EXPECT_EQ(Calls(board), "Ping");
  // Removes the component and not its object, so root 0 is still there for the check below. The
  // pointer board must not be used after this.
  GameObject::Destroy(board);
  rt.Step(1 / 60.f);
  // Without this the last click would prove nothing, since a living component would just record
  // another Ping. Click returns true even with the target gone: its result does not tell whether a
  // bound call ran.
  ASSERT_EQ(s->rootObjects()[0]->GetComponent<Switchboard>(), nullptr);
  EXPECT_TRUE(button->Click());  // the call's handle is empty now: nothing runs
}

TEST_F(SceneFileTest, SavedCallsLoadAgainWithTheirArguments) {
  Write("scenes/Keep.json", Scene1(R"([
    {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Say", "argument": "kept"},
    {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Fade", "argument": 0.5},
    {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Paint", "argument": {"asset": "builtin:Red"}},
    {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Tint", "argument": "#336699"},
    {"target": {"ref": "#board"}, "component": "Switchboard", "method": "Ping"}])"));
  Scene* s = LoadActive("Keep");
  ASSERT_NE(s, nullptr);
  // A call made in code is saved too.
  auto* button = s->rootObjects()[1]->GetComponent<Button>();
  PersistentCall extra;
  ASSERT_TRUE(extra.BindTo(*s->rootObjects()[0]->GetComponent<Switchboard>(), "Fade"));
  std::string why;
  // Say exists but takes text, so binding it without an argument returns false and puts the reason
  // in why.
  EXPECT_FALSE(PersistentCall().BindTo(*s->rootObjects()[0]->GetComponent<Switchboard>(), "Say", &why));
  EXPECT_EQ(why, "Switchboard has no operation Say without arguments");
  // Goes behind the five calls from the file, which is why "Fade" ends the expected record.
  button->onClick.persistentCalls.push_back(extra);
  ASSERT_TRUE(SceneWriter::SaveScene(*s, Full("scenes/Saved.json")));

  log.Clear();
  int errors = -1;
  Scene* again = LoadActive("Saved", &errors);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  ASSERT_TRUE(again->rootObjects()[1]->GetComponent<Button>()->Click());
  // "#336699" is 51, 102 and 153 out of 255, so 0.20 0.40 0.60; without alpha digits the alpha is
  // 1.00.
  EXPECT_EQ(Calls(again->rootObjects()[0]->GetComponent<Switchboard>()),
            "Say(kept) Fade(0.50) Paint(red) Tint(0.20 0.40 0.60 1.00) Ping Fade");
}

}  // namespace
}  // namespace scenefile_test
