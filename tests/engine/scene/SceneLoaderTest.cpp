/*
 * Checks how a scene file becomes objects and what is reported when it is wrong. The first tests
 * load good files and compare objects, field values and references. The next ones drive the scene
 * manager: LoadScene takes effect when Runtime::Step finishes a frame, while StartScene acts at
 * once, so the steps between calls matter. The rest feed it broken, misfit or oversized documents
 * and compare the logged lines and the error count, then look at what was still built.
 */
#include <gtest/gtest.h>

#include "engine/scene/JsonFieldReader.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/scene/SceneFileLog.h"

#include "engine/scene/SceneFileFixture.h"
#include "engine/scene/internal/GameObjectInternal.h"

namespace scenefile_test {
namespace {

// The values given to Room's probe differ from the defaults of SceneProbe, so a field that was not
// read shows up. References come as "#id" and as paths starting at a root's name, and they point
// to objects further down the file. WallB has a probe without fields, to show the defaults, and
// Hidden is inactive but still a valid target.
const char* kRoom = R"({
  "format": 1,
  "objects": [
    {
      "name": "Room", "id": "room", "layer": 3,
      "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [
        { "type": "SceneProbe",
          "fields": {
            "speed": 1.25, "count": -4, "flag": true, "label": "hello",
            "offset": [4, 5, 6], "turn": [0, 0, 90], "tint": "#FF800040", "tint32": [1, 2, 3, 4],
            "mode": "Both",
            "target": { "ref": "#wallB" },
            "pivot": { "ref": "Room/Walls/WallA" },
            "peer": { "ref": "#wallB" },
            "parts": [ { "ref": "#wallA" }, null, { "ref": "Room/Hidden" } ],
            "groups": [
              { "label": "first", "members": [ { "ref": "#wallA" }, { "ref": "Room/Walls/WallB" } ] },
              { "members": [ { "ref": "Room/Hidden" } ] }
            ],
            "weights": [],
            "swatch": { "asset": "builtin:Red" }
          } },
        { "type": "SceneMarker", "enabled": false }
      ],
      "children": [
        { "name": "Walls", "children": [
          { "name": "WallA", "id": "wallA" },
          { "name": "WallB", "id": "wallB", "components": [ { "type": "SceneProbe" } ] }
        ] },
        { "name": "Hidden", "active": false, "components": [ { "type": "SceneMarker", "fields": { "value": 9 } } ] }
      ]
    }
  ]
})";

TEST_F(SceneFileTest, LoadsObjectsPosesAndFieldValues) {
  Write("scenes/Room.json", kRoom);
  int errors = -1;
  Scene* s = LoadActive("Room", &errors);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  EXPECT_EQ(s->name(), "Room");
  ASSERT_EQ(s->rootObjects().size(), 1u);
  GameObject* room = s->rootObjects()[0];
  EXPECT_EQ(room->layer(), 3);
  EXPECT_NEAR(glm::length(room->transform()->localPosition() - Vector3(1, 2, 3)), 0, 1e-6);
  EXPECT_NEAR(room->transform()->eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(room->transform()->localScale(), Vector3(2));
  // Find takes a path below the transform it is called on, so "Room" is left out here, unlike in
  // the references of the file.
  Transform* wallA = room->transform()->Find("Walls/WallA");
  ASSERT_NE(wallA, nullptr);
  // Poses are local: WallA at the origin of the room lies at the room's position.
  EXPECT_NEAR(glm::length(wallA->position() - Vector3(1, 2, 3)), 0, 1e-5);

  auto* p = room->GetComponent<SceneProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->speed, 1.25f);
  EXPECT_EQ(p->count, -4);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "hello");
  EXPECT_EQ(p->offset, Vector3(4, 5, 6));
  // The file gives this quaternion as three angles in degrees, [0, 0, 90], so it is turned back
  // into angles to compare.
  EXPECT_NEAR(Rotation::EulerAngles(p->turn).z, 90, 1e-3);
  EXPECT_NEAR(p->tint.r, 1, 1e-6);
  // In "#FF800040" the green digits 80 are 128 and the alpha digits 40 are 64, each out of 255.
  EXPECT_NEAR(p->tint.g, 128 / 255.f, 1e-6);
  EXPECT_NEAR(p->tint.a, 64 / 255.f, 1e-6);
  EXPECT_EQ(p->tint32, Color32(1, 2, 3, 4));
  EXPECT_EQ(p->mode, Mode::Both);
  // An empty list in the file replaces the default {1, 2}; it does not count as a missing field.
  EXPECT_TRUE(p->weights.empty());
  ASSERT_NE(p->swatch, nullptr);
  EXPECT_EQ(p->swatch->color.r, 1);
  EXPECT_FALSE(room->GetComponent<SceneMarker>()->enabled());

  // The wall's probe names no field: every one keeps its construction default.
  auto* q = room->transform()->Find("Walls/WallB")->gameObject()->GetComponent<SceneProbe>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->speed, 0.5f);
  EXPECT_EQ(q->count, 3);
  EXPECT_EQ(q->label, "none");
  EXPECT_EQ(q->offset, Vector3(1, 2, 3));
  EXPECT_EQ(q->mode, Mode::Position);
  EXPECT_EQ(q->weights, (std::vector<float>{1, 2}));
  EXPECT_TRUE(q->target.IsUnset());

  GameObject* hidden = room->transform()->Find("Hidden")->gameObject();
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(hidden->GetComponent<SceneMarker>()->value, 9);
}

TEST_F(SceneFileTest, ReferencesResolveByIdAndByPath) {
  Write("scenes/Room.json", kRoom);
  Scene* s = LoadActive("Room");
  ASSERT_NE(s, nullptr);
  GameObject* room = s->rootObjects()[0];
  GameObject* wallA = room->transform()->Find("Walls/WallA")->gameObject();
  GameObject* wallB = room->transform()->Find("Walls/WallB")->gameObject();
  GameObject* hidden = room->transform()->Find("Hidden")->gameObject();
  auto* p = room->GetComponent<SceneProbe>();
  EXPECT_EQ(p->target.Get(), wallB);                            // GameObject by id
  EXPECT_EQ(p->pivot.Get(), wallA->transform());                // Transform by path
  EXPECT_EQ(p->peer.Get(), wallB->GetComponent<SceneProbe>());  // component of the field's type
  ASSERT_EQ(p->parts.size(), 3u);                               // array, a none and an inactive object
  EXPECT_EQ(p->parts[0].Get(), wallA);
  // A null in the list keeps its slot, so the elements after it stay at the index they have in the
  // file.
  EXPECT_TRUE(p->parts[1].IsUnset());
  EXPECT_EQ(p->parts[2].Get(), hidden);
  ASSERT_EQ(p->groups.size(), 2u);  // records holding arrays of references
  EXPECT_EQ(p->groups[0].label, "first");
  EXPECT_EQ(p->groups[0].members, (std::vector<Handle<GameObject>>{wallA, wallB}));
  // The second group has no label in the file and keeps the default of the record type.
  EXPECT_EQ(p->groups[1].label, "g");
  EXPECT_EQ(p->groups[1].members, (std::vector<Handle<GameObject>>{hidden}));
}

TEST_F(SceneFileTest, AwakeRunsAfterEveryReferenceIsResolved) {
  // The referencing object comes first in the file, its target last.
  Write("scenes/Order.json", R"({"objects": [
    {"name": "First", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "#last"}}}]},
    {"name": "Last", "id": "last"}
  ]})");
  // LoadScene accepts the request and the load happens at the end of the next frame. The first
  // Step therefore gets as far as Awake and OnEnable, and Start follows in the second.
  ASSERT_TRUE(rt.scenes().LoadScene("Order"));
  rt.Step(1 / 60.f);
  GameObject* first = GameObject::Find("First");
  ASSERT_NE(first, nullptr);
  auto* p = first->GetComponent<SceneProbe>();
  // Awake stored the target's name, or "none" if the handle was still empty, so this shows what
  // was resolved at that moment and not later.
  EXPECT_EQ(p->awakeTarget, "Last");
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable"}));
  rt.Step(1 / 60.f);
  EXPECT_EQ(p->calls.back(), "Start");
}

TEST_F(SceneFileTest, PersistentObjectsSurviveALoadByNameAndCanBeMovedBack) {
  Write("scenes/A.json", R"({"objects": [{"name": "InA"}]})");
  Write("scenes/B.json", R"({"objects": [{"name": "InB", "components": [{"type": "SceneMarker"}]}]})");
  ASSERT_TRUE(rt.scenes().LoadScene("A"));
  rt.Step(1 / 60.f);
  GameObject* keep = GameObject::Create("Keep");
  GameObject* keepChild = GameObject::Create("KeepChild");
  keepChild->transform()->SetParent(keep->transform());
  GameObject::DontDestroyOnLoad(keepChild);  // moves its root
  // The raw pointers cannot tell whether their objects still exist. A handle turns false once its
  // object is destroyed, so these can be asked after the loads below.
  Handle<GameObject> hKeep(keep), hChild(keepChild), hA(GameObject::Find("InA"));
  ASSERT_TRUE(hA);

  ASSERT_TRUE(rt.scenes().LoadScene("B"));
  rt.Step(1 / 60.f);
  EXPECT_EQ(rt.scenes().activeSceneName(), "B");
  EXPECT_FALSE(hA);
  EXPECT_TRUE(hKeep);
  EXPECT_TRUE(hChild);
  EXPECT_EQ(keepChild->scene(), rt.scenes().persistentScene());
  ASSERT_NE(GameObject::Find("InB"), nullptr);
  EXPECT_NE(GameObject::Find("InB")->GetComponent<SceneMarker>(), nullptr);

  // Moved back into the active scene, it goes with the next load.
  EXPECT_TRUE(rt.scenes().MoveGameObjectToScene(keepChild, rt.scenes().activeScene()));
  // The call was given the child, yet the root moved too: an object changes scene together with
  // its whole tree.
  EXPECT_EQ(keep->scene(), rt.scenes().activeScene());
  EXPECT_EQ(keepChild->scene(), rt.scenes().activeScene());
  EXPECT_TRUE(rt.scenes().persistentScene()->rootObjects().empty());
  ASSERT_TRUE(rt.scenes().LoadScene("A"));
  rt.Step(1 / 60.f);
  EXPECT_FALSE(hKeep);
  EXPECT_FALSE(hChild);

  // An unknown name is refused at once with false. A file that exists but cannot be read behaves
  // differently, as UnreadableFilesFailCleanly shows.
  EXPECT_FALSE(rt.scenes().LoadScene("Missing"));
  EXPECT_TRUE(log.Contains("SceneManager: no scene named \"Missing\""));
}

// Starting a scene from code: at once between frames, refused inside one.
TEST_F(SceneFileTest, StartSceneLoadsAtOnceBetweenFramesOnly) {
  Write("scenes/A.json", R"({"objects": [{"name": "InA", "components": [{"type": "SceneMarker"}]}]})");
  Write("scenes/B.json", R"({"objects": [{"name": "InB"}]})");
  ASSERT_TRUE(rt.scenes().StartScene("A"));
  EXPECT_EQ(rt.scenes().activeSceneName(), "A");
  Handle<GameObject> inA(GameObject::Find("InA"));
  ASSERT_TRUE(inA);

  // From inside a frame (a component's Update): refused, nothing changes.
  bool started = true;
  // The hook runs inside Step, so its call arrives in the middle of a frame. started begins as
  // true, so that only a refusal can make it false. The hook refers to this local variable and is
  // removed right after the step.
  int hook = rt.AddFrameHook(FramePhase::Tweens, [&] { started = rt.scenes().StartScene("B"); });
  rt.Step(1 / 60.f);
  rt.RemoveFrameHook(hook);
  EXPECT_FALSE(started);
  EXPECT_TRUE(inA);
  EXPECT_TRUE(
      log.Contains("SceneManager.StartScene: refused during a frame; LoadScene loads at the end of the frame instead"));

  EXPECT_FALSE(rt.scenes().StartScene("Missing"));
  EXPECT_TRUE(log.Contains("SceneManager.StartScene: no scene named \"Missing\""));
  EXPECT_TRUE(inA);
  // This overload takes over a scene built in code, with no file behind it, and the objects of the
  // previous scene go just as they do with a named one.
  ASSERT_TRUE(rt.scenes().StartScene(std::make_unique<Scene>("Empty")));
  EXPECT_FALSE(inA);
  EXPECT_EQ(rt.scenes().activeSceneName(), "Empty");
}

// ---- bad input ---------------------------------------------------------------

struct BadCase {
  const char* what;
  // Not used when extra brings its own "components".
  const char* subjectFields;  // the "fields" of the subject's probe
  const char* extra;          // further members of the subject object, or ""
  const char* line;           // the one error line expected, after "scene assets/scenes/Bad.json: "
  // May be null; then the log line, the error count and the survivor are the whole check.
  std::function<void(SceneProbe&)> check;
};

TEST_F(SceneFileTest, EachBadEntryGivesOneLineAndTheRestLoads) {
  // A float ends near 3.4e38, so 5e38 and 1e39 are valid JSON numbers that do not fit one. One bad
  // number rejects the whole value: [1, 1e39, 0] leaves offset at (1, 2, 3). The subject is object
  // 0 and the survivor object 1, so for an id used twice the subject keeps it and the error names
  // /objects/1/id.
  const std::vector<BadCase> cases = {
      {"unknown field", R"({"sped": 2, "count": 5})", "",
       "/objects/0/components/0/fields/sped: unknown field of SceneProbe",
       [](SceneProbe& p) { EXPECT_EQ(p.count, 5); }},
      {"wrong type", R"({"speed": "fast"})", "",
       "/objects/0/components/0/fields/speed: expected a number, found string",
       [](SceneProbe& p) { EXPECT_EQ(p.speed, 0.5f); }},
      {"integer wanted", R"({"count": 2.5})", "",
       "/objects/0/components/0/fields/count: expected an integer, found number",
       [](SceneProbe& p) { EXPECT_EQ(p.count, 3); }},
      {"vector shape", R"({"offset": [1, 2]})", "",
       "/objects/0/components/0/fields/offset: expected [x, y, z], found array",
       [](SceneProbe& p) { EXPECT_EQ(p.offset, Vector3(1, 2, 3)); }},
      // Numbers a float cannot hold were read as infinities.
      {"number beyond a float", R"({"speed": -1e39})", "",
       "/objects/0/components/0/fields/speed: -1e+39 is beyond the range of a float; the field keeps its value",
       [](SceneProbe& p) { EXPECT_EQ(p.speed, 0.5f); }},
      {"vector beyond a float", R"({"offset": [1, 1e39, 0]})", "",
       "/objects/0/components/0/fields/offset: 1e+39 is beyond the range of a float; the field keeps its value",
       [](SceneProbe& p) { EXPECT_EQ(p.offset, Vector3(1, 2, 3)); }},
      {"colour beyond a float", R"({"tint": [1, 0, 1e300, 1]})", "",
       "/objects/0/components/0/fields/tint: 1e+300 is beyond the range of a float; the field keeps its value",
       [](SceneProbe& p) { EXPECT_EQ(p.tint, Color::White()); }},
      {"position beyond a float", "{}", R"(, "position": [0, 5e38, 0])",
       "/objects/0/position: 5e+38 is beyond the range of a float; the pose keeps its value",
       [](SceneProbe& p) { EXPECT_EQ(p.transform()->localPosition(), Vector3(0)); }},
      {"scale beyond a float", "{}", R"(, "scale": 1e39)",
       "/objects/0/scale: 1e+39 is beyond the range of a float; the pose keeps its value",
       [](SceneProbe& p) { EXPECT_EQ(p.transform()->localScale(), Vector3(1)); }},
      {"enum name", R"({"mode": "Sideways"})", "",
       "/objects/0/components/0/fields/mode: unknown value \"Sideways\" (one of Transform, Position, Both)",
       [](SceneProbe& p) { EXPECT_EQ(p.mode, Mode::Position); }},
      {"id names nothing", R"({"target": {"ref": "#ghost"}})", "",
       "/objects/0/components/0/fields/target: no object with id \"ghost\"",
       [](SceneProbe& p) { EXPECT_TRUE(p.target.IsUnset()); }},
      {"path names nothing", R"({"pivot": {"ref": "Survivor/Nowhere"}})", "",
       "/objects/0/components/0/fields/pivot: no object at path \"Survivor/Nowhere\"",
       [](SceneProbe& p) { EXPECT_TRUE(p.pivot.IsUnset()); }},
      {"object lacks the component", R"({"peer": {"ref": "#survivor"}})", "",
       "/objects/0/components/0/fields/peer: the object \"#survivor\" has no SceneProbe",
       [](SceneProbe& p) { EXPECT_TRUE(p.peer.IsUnset()); }},
      {"reference shape", R"({"target": "Survivor"})", "",
       "/objects/0/components/0/fields/target: expected a reference {\"ref\": \"#id\"} or {\"ref\": "
       "\"Path/To/Object\"} or null, found \"Survivor\"",
       nullptr},
      {"bad element of a nested array", R"({"groups": [{"members": [{"ref": "#survivor"}, {"ref": "#ghost"}]}]})", "",
       "/objects/0/components/0/fields/groups/0/members/1: no object with id \"ghost\"",
       [](SceneProbe& p) {
         // A failed ASSERT leaves this lambda only, which is enough to keep the element accesses
         // below from running on an empty list. The bad reference stays in the list as an unset
         // handle.
         ASSERT_EQ(p.groups.size(), 1u);
         EXPECT_TRUE(p.groups[0].members[0]);
         EXPECT_TRUE(p.groups[0].members[1].IsUnset());
       }},
      {"unknown field of a nested record", R"({"groups": [{"lable": "x"}]})", "",
       "/objects/0/components/0/fields/groups/0/lable: unknown field of SceneProbe", nullptr},
      {"missing asset", R"({"swatch": {"asset": "swatches/Nope.json"}})", "",
       "/objects/0/components/0/fields/swatch: missing asset swatches/Nope.json",
       [](SceneProbe& p) { EXPECT_EQ(p.swatch, nullptr); }},
      {"unknown component type", "{}", R"(, "components": [{"type": "SceneProbe"}, {"type": "Nope"}])",
       "/objects/0/components/1/type: unknown component type Nope", nullptr},
      {"unknown object key", "{}", R"(, "postion": [1, 2, 3])", "/objects/0/postion: unknown key of an object record",
       nullptr},
      {"id used twice", "{}", R"(, "id": "survivor")",
       "/objects/1/id: the id \"survivor\" is used twice in the file; the first object keeps it", nullptr},
      {"missing template", "{}", R"(, "children": [{"template": "resources/Nope.json", "name": "T"}])",
       "/objects/0/children/0/template: missing template resources/Nope.json", nullptr},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    std::string extra = c.extra;
    std::string subject = R"({"name": "Subject")";
    // The case with an unknown component type lists its own components, among them a SceneProbe;
    // adding the usual list as well would put the same key into the object twice.
    if (extra.find("\"components\"") == std::string::npos)
      subject += R"(, "components": [{"type": "SceneProbe", "fields": )" + std::string(c.subjectFields) + "}]";
    // extra starts with a comma when it is not empty, so it can follow the members before it
    // directly.
    subject += extra + "}";
    // The survivor comes after the faulty object, and its value 9 differs from the default 7, so
    // finding 9 shows that reading went on and its fields were applied.
    Write(
        "scenes/Bad.json",
        R"({"objects": [)" + subject +
            R"(, {"name": "Survivor", "id": "survivor", "components": [{"type": "SceneMarker", "fields": {"value": 9}}]}]})");
    int errors = 0;
    Scene* s = LoadActive("Bad", &errors);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> lines = log.Texts(LogLevel::Error);
    std::string want = std::string("scene assets/scenes/Bad.json: ") + c.line;
    // A missing asset or template also gets the asset database's own line.
    EXPECT_TRUE(log.Contains(want)) << "got: " << (lines.empty() ? "(nothing)" : lines.back());
    // Counts the errors of the scene file, so the asset database's extra line for a missing asset
    // or template does not raise it to 2.
    EXPECT_EQ(errors, 1);
    GameObject* survivor = GameObject::Find("Survivor");
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(survivor->GetComponent<SceneMarker>()->value, 9);
    auto* probe = GameObject::Find("Subject")->GetComponent<SceneProbe>();
    ASSERT_NE(probe, nullptr);
    if (c.check) c.check(*probe);
  }
}

TEST_F(SceneFileTest, UnreadableFilesFailCleanly) {
  // The third line is four spaces and then {"name": "A",, }. The brace is at column 5, the first
  // comma at 17 and the second at 18, which is the position the error must give.
  Write("scenes/Broken.json", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}\n");
  EXPECT_EQ(SceneLoader::LoadByName("Broken"), nullptr);
  std::string line = FirstError();
  // rfind with position 0 tests for a prefix; what follows is the JSON parser's own wording and is
  // left open.
  EXPECT_EQ(line.rfind("scene assets/scenes/Broken.json: line 3, column 18: malformed JSON: syntax error", 0), 0u)
      << line;

  // Through the scene manager: the error, then an empty scene of that name.
  log.Clear();
  GameObject::Create("Old");
  // Returns true because the file exists; that it cannot be parsed comes out when the next frame
  // loads it.
  ASSERT_TRUE(rt.scenes().LoadScene("Broken"));
  rt.Step(1 / 60.f);
  EXPECT_EQ(rt.scenes().activeSceneName(), "Broken");
  EXPECT_TRUE(rt.scenes().activeScene()->rootObjects().empty());
  EXPECT_TRUE(log.Contains("SceneManager: scene \"Broken\" could not be loaded; an empty scene replaces it"));

  log.Clear();
  Write("scenes/List.json", "[1, 2]");
  EXPECT_EQ(SceneLoader::LoadByName("List"), nullptr);
  EXPECT_EQ(FirstError(), "scene assets/scenes/List.json: expected a record with \"objects\", found array");

  log.Clear();
  Write("scenes/Paint.json", R"({"shader": "Quindle/Flat", "properties": {}})");
  EXPECT_EQ(SceneLoader::LoadByName("Paint"), nullptr);
  // The message names "properties" although "shader" comes first in the file, since nlohmann::json
  // keeps the keys of an object sorted.
  EXPECT_EQ(FirstError(),
            "scene assets/scenes/Paint.json: not a scene file: it has no \"objects\", and "
            "\"properties\" is no key of a scene");
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);

  log.Clear();
  // The path normalises to a place beside the assets folder, so the error shows it in full and not
  // as "assets/...". No such file was written, hence the failure to open.
  std::string outside = std::filesystem::path(Full("../elsewhere.json")).lexically_normal().generic_string();
  EXPECT_EQ(SceneLoader::LoadFile(outside), nullptr);
  EXPECT_EQ(FirstError(), "scene " + outside + ": cannot open the file");
}

TEST_F(SceneFileTest, DocumentsOverTheSizeLimitAreRefusedUnread) {
  Write("scenes/Huge.json", R"({"objects": []})");
  // 32 MiB is 33554432 bytes, so this is one byte too many. The file still begins with a valid
  // document, so its size is the reason for the refusal.
  std::filesystem::resize_file(Full("scenes/Huge.json"), SceneFileLog::kMaxDocumentBytes + 1);  // sparse
  EXPECT_EQ(SceneLoader::LoadByName("Huge"), nullptr);
  EXPECT_EQ(FirstError(),
            "scene assets/scenes/Huge.json: the file has 33554433 bytes, more than the 32 MiB a "
            "document may have");
}

// Lists whose length makes objects: past the limit one line names the file,
// the place and the limit, and the rest of the scene loads.
TEST_F(SceneFileTest, ListsPastTheirLimitsAreCutWithOneLine) {
  // Repeats item n times as a JSON array: n = 2 with "0" gives "[0,0]", and n = 0 gives "[]".
  auto list = [](size_t n, const std::string& item) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
    return out + "]";
  };
  // Templates that place the one below ten times, six levels deep, ask for
  // over a million objects.
  Write("resources/T0.json", R"({"name": "Leaf"})");
  // T1 places ten of T0, T2 ten of T1, and so on. One T6 thus asks for 1000000 leaves and 111111
  // objects above them, 1111111 in all.
  for (int i = 1; i <= 6; ++i)
    Write("resources/T" + std::to_string(i) + ".json",
          "{\"name\": \"T" + std::to_string(i) + "\", \"children\": " +
              list(10, "{\"template\": \"resources/T" + std::to_string(i - 1) + ".json\"}") + "}");
  struct Case {
    // Serves as the file name, the scene name and the key for the checks after the load.
    std::string name;
    std::string objects;  // the scene's "objects"
    std::string line;     // the one error line
  };
  // The place in the templates case follows from building depth first. One T4 makes 11111 objects,
  // T3 1111, T2 111 and T1 11. First, T6 and T5 take 3 of the 20000, the first T4 leaves 8886, and
  // the second T4 with seven T3 leaves 1108. The eighth T3 with nine T2 leaves 108, the tenth T2
  // with nine T1 leaves 8, and the tenth T1 takes one more. Seven leaves still fit, so /children/7
  // is the first left out.
  const Case cases[] = {
      {"field",
       "[{\"name\": \"P\", \"components\": [{\"type\": \"SceneProbe\", \"fields\": {\"weights\": " +
           list(JsonFieldReader::kMaxArrayLength + 1, "0") + "}}]}]",
       "scene assets/scenes/field.json: /objects/0/components/0/fields/weights: 10001 elements, more than the 10000 an "
       "array field may have; the field keeps its value"},
      {"components", "[{\"name\": \"P\", \"components\": " + list(300, R"({"type": "SceneMarker"})") + "}]",
       "scene assets/scenes/components.json: /objects/0/components/256: more than the 256 components an object may "
       "have; this one and the rest are left out"},
      {"name", R"([{"name": ")" + std::string(5'000'000, 'n') + R"("}])",
       "scene assets/scenes/name.json: /objects/0/name: a name of 5000000 characters, more than the 1024 an object may "
       "have; the name is not used"},
      {"templates", R"([{"name": "First"}, {"template": "resources/T6.json"}, {"name": "Last"}])",
       "template assets/resources/T1.json: /children/7: more than the 20000 objects one load may build; this one and "
       "the rest are left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Write("scenes/" + c.name + ".json", "{\"objects\": " + c.objects + "}");
    auto scene = SceneLoader::LoadByName(c.name);
    ASSERT_NE(scene, nullptr);
    // Compares the whole list, so a second error line would fail the test as well.
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.line});
    if (c.name == "field") {
      auto* probe = scene->FindObject("P")->GetComponent<SceneProbe>();
      // An array that is too long is refused as a whole and not shortened, so the default stays.
      EXPECT_EQ(probe->weights, (std::vector<float>{1, 2}));
    } else if (c.name == "components") {
      // One more than the limit, as the object's list also holds a component that the file does
      // not name.
      EXPECT_EQ(GameObjectInternal::Components(*scene->FindObject("P")).size(), 1u + SceneBuilder::kMaxComponents);
    } else if (c.name == "name") {
      EXPECT_EQ(scene->rootObjects().at(0)->name(), "GameObject");
    } else {
      EXPECT_NE(scene->FindObject("First"), nullptr);
      // Once the object limit is reached, the scene's own later objects are left out too, not just
      // the rest of the template.
      EXPECT_EQ(scene->FindObject("Last"), nullptr);
    }
  }
}

TEST_F(SceneFileTest, AFileWritesAtMostTwoHundredErrorLines) {
  std::string objects = "[";
  for (int i = 0; i < 300; ++i) objects += (i ? "," : "") + std::to_string(i);
  Write("scenes/Numbers.json", "{\"objects\": " + objects + "], \"extra\": 1}");
  int errors = 0;
  ASSERT_NE(SceneLoader::LoadByName("Numbers", &errors), nullptr);
  // 300 numbers where object records belong, and the key "extra". The count goes on after the log
  // has stopped showing lines.
  EXPECT_EQ(errors, 301);
  const auto lines = log.Texts(LogLevel::Error);
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines[0], "scene assets/scenes/Numbers.json: /extra: unknown key of a scene file");
  EXPECT_EQ(lines[199], "scene assets/scenes/Numbers.json: /objects/198: expected an object record, found number");
  EXPECT_EQ(lines[200], "scene assets/scenes/Numbers.json: more errors follow; only the first 200 are shown");
}

TEST_F(SceneFileTest, LoadFileNamesTheSceneAfterTheFile) {
  Write("scenes/sub/Level7.json", R"({"objects": [{"name": "X"}]})");
  auto s = SceneLoader::LoadFile(Full("scenes/sub/Level7.json"));
  ASSERT_NE(s, nullptr);
  // The scene's name drops the folder and the extension, but looking a scene up by name needs its
  // path below scenes, so "Level7" alone is not found.
  EXPECT_EQ(s->name(), "Level7");
  EXPECT_TRUE(SceneLoader::Exists("sub/Level7"));
  EXPECT_FALSE(SceneLoader::Exists("Level7"));
}

}  // namespace
}  // namespace scenefile_test
