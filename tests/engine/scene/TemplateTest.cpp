/*
 * Writes small template and scene files, brings them to life through Resources::Instantiate or a
 * scene load, and checks the resulting objects, their references and the exact errors logged. The
 * tests cover pose and lifecycle timing, overrides where a scene places a template, malformed or
 * self-placing templates, the limits on expansion, and lookup of data files by stem. Many checks
 * read the first error in the log, so the log has to be empty or cleared before the step under
 * test.
 */
#include <gtest/gtest.h>

#include "engine/scene/Resources.h"
#include "engine/scene/SceneFileFixture.h"
#include "engine/scene/Template.h"
#include "engine/scene/TextAsset.h"

namespace scenefile_test {
namespace {

// References inside a template point into its own instance.
const char* kEmitter = R"({
  "name": "Emitter", "position": [0, 1, 0],
  "components": [{"type": "SceneProbe",
                  "fields": {"speed": 2, "target": {"ref": "#spark"}, "pivot": {"ref": "Emitter/Spark"}}}],
  "children": [{"name": "Spark", "id": "spark", "position": [0, 0, 1], "components": [{"type": "SceneMarker"}]}]
})";

class TemplateTest : public SceneFileTest {
 protected:
  TemplateTest() { Write("resources/Emitter.json", kEmitter); }
};

// The parent is moved and turned so that a world pose mistaken for a local one would show.
TEST_F(TemplateTest, InstantiateUnderAParentWithAWorldPose) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetEulerAngles({0, 90, 0});
  // No frame runs between Instantiate and the check of calls below, so Awake and OnEnable have to
  // come from Instantiate itself.
  rt.Step(1 / 60.f);

  GameObject* a = Resources::Instantiate("Emitter", {1, 2, 3}, Rotation::Euler(0, 180, 0), parent->transform());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Emitter");
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_NEAR(glm::length(a->transform()->position() - Vector3(1, 2, 3)), 0, 1e-4);
  EXPECT_NEAR(a->transform()->eulerAngles().y, 180, 1e-3);
  // Spark's local (0, 0, 1) turned 180 degrees about Y becomes (0, 0, -1), which takes it from (1,
  // 2, 3) to (1, 2, 2).
  GameObject* spark = a->transform()->Find("Spark")->gameObject();
  // The child keeps its local pose: one unit along the instance's forward (-Z).
  EXPECT_NEAR(glm::length(spark->transform()->position() - Vector3(1, 2, 2)), 0, 1e-4);

  auto* p = a->GetComponent<SceneProbe>();
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable"}));  // at once, not next frame
  EXPECT_EQ(p->awakeTarget, "Spark");
  EXPECT_EQ(p->target.Get(), spark);
  EXPECT_EQ(p->pivot.Get(), spark->transform());
  EXPECT_FLOAT_EQ(p->speed, 2);

  // Given no pose, the instance keeps the template's position (0, 1, 0) as its local one under the
  // parent. The name works with its extension too.
  GameObject* b = Resources::Instantiate("Emitter.json", parent->transform());
  ASSERT_NE(b, nullptr);
  // The second instance's reference leads to its own Spark, not to the first one's.
  EXPECT_EQ(b->GetComponent<SceneProbe>()->target.Get(), b->transform()->Find("Spark")->gameObject());
  EXPECT_NEAR(glm::length(b->transform()->localPosition() - Vector3(0, 1, 0)), 0, 1e-6);

  rt.Step(1 / 60.f);
  // Start, unlike Awake, waits for the next frame.
  EXPECT_EQ(p->calls.back(), "Start");
  // Has to come before the failing call below, which logs an error of its own.
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{});

  EXPECT_EQ(Resources::Instantiate("Nope"), nullptr);
  EXPECT_EQ(FirstError(), "Resources: no resource \"Nope\" under assets/resources");
}

TEST_F(TemplateTest, InstantiateIntoAnInactiveParentWaitsForActivation) {
  GameObject* parent = GameObject::Create("Parent");
  parent->SetActive(false);
  GameObject* a = Resources::Instantiate("Emitter", parent->transform());
  ASSERT_NE(a, nullptr);
  auto* p = a->GetComponent<SceneProbe>();
  EXPECT_TRUE(p->calls.empty());
  EXPECT_FALSE(a->activeInHierarchy());
  // Activation runs the held-back calls at once; no Step is needed.
  parent->SetActive(true);
  EXPECT_EQ(p->calls, (std::vector<std::string>{"Awake", "OnEnable"}));
}

// Left overrides a position and a field and adds a component and a child, while Right changes only
// its name, id and active state. User then refers into both by id and by path.
TEST_F(TemplateTest, PlacementsInASceneOverrideAndCanBeReferredTo) {
  Write("scenes/Placed.json", R"({"objects": [
    {"name": "Room", "children": [
      {"template": "resources/Emitter.json", "name": "Left", "id": "left", "position": [-1, 0, 0],
       "components": [{"type": "SceneProbe", "fields": {"speed": 5, "peer": {"ref": "#right"}}},
                      {"type": "SceneMarker", "fields": {"value": 1}}],
       "children": [{"name": "Extra"}]},
      {"template": "resources/Emitter.json", "name": "Right", "id": "right", "active": false}
    ]},
    {"name": "User", "components": [{"type": "SceneProbe", "fields": {
      "target": {"ref": "Room/Left/Spark"},
      "parts": [{"ref": "#left"}, {"ref": "Room/Right/Spark"}, {"ref": "Room/Left/Extra"}]}}]}
  ]})");
  int errors = -1;
  Scene* s = LoadActive("Placed", &errors);
  ASSERT_NE(s, nullptr);
  // Both instances carry the template's inner id "spark", and that is not reported as a duplicate.
  EXPECT_EQ(errors, 0) << FirstError();
  Transform* room = s->rootObjects()[0]->transform();
  ASSERT_EQ(room->childCount(), 2);
  GameObject* left = room->GetChild(0)->gameObject();
  GameObject* right = room->GetChild(1)->gameObject();
  EXPECT_EQ(left->name(), "Left");
  EXPECT_EQ(left->transform()->localPosition(), Vector3(-1, 0, 0));
  EXPECT_FALSE(right->activeSelf());
  // Right gives no position, so the template's stays.
  EXPECT_EQ(right->transform()->localPosition(), Vector3(0, 1, 0));

  auto* lp = left->GetComponent<SceneProbe>();
  EXPECT_FLOAT_EQ(lp->speed, 5);                                   // overridden
  EXPECT_EQ(lp->target.Get(), left->transform()->Find("Spark")->gameObject());  // the template's own reference
  // Left refers to Right, which comes later in the file, so references can be bound only once both
  // exist.
  EXPECT_EQ(lp->peer.Get(), right->GetComponent<SceneProbe>());
  // A component entry whose type the template already has changes that component instead of adding
  // a second.
  EXPECT_EQ(left->GetComponents<SceneProbe>().size(), 1u);
  EXPECT_EQ(left->GetComponent<SceneMarker>()->value, 1);         // added
  EXPECT_NE(left->transform()->Find("Extra"), nullptr);
  EXPECT_FLOAT_EQ(right->GetComponent<SceneProbe>()->speed, 2);  // the other instance is untouched

  auto* user = s->rootObjects()[1]->GetComponent<SceneProbe>();
  // The path goes by the placement's name, Left, not by the template's own name, Emitter.
  EXPECT_EQ(user->target.Get(), left->transform()->Find("Spark")->gameObject());
  ASSERT_EQ(user->parts.size(), 3u);
  EXPECT_EQ(user->parts[0].Get(), left);
  // Right is inactive, yet a path still reaches its child.
  EXPECT_EQ(user->parts[1].Get(), right->transform()->Find("Spark")->gameObject());
  EXPECT_EQ(user->parts[2].Get(), left->transform()->Find("Extra")->gameObject());
}

TEST_F(TemplateTest, BrokenTemplatesAreReportedWhereTheyAre) {
  Write("resources/Loop.json", R"({"name": "Loop", "children": [{"template": "resources/Loop.json"}]})");
  GameObject* loop = Resources::Instantiate("Loop");
  ASSERT_NE(loop, nullptr);
  // Only the placement that would recurse is dropped; the object around it is still made.
  EXPECT_EQ(loop->transform()->childCount(), 0);
  EXPECT_EQ(FirstError(), "template assets/resources/Loop.json: /children/0/template: the template resources/Loop.json "
                          "places itself; left out");

  log.Clear();
  Write("resources/Bad.json", "{\"name\": }");
  EXPECT_EQ(Resources::Instantiate("Bad"), nullptr);
  // rfind with position 0 tests for a prefix, leaving the parser's own wording after it open. The
  // column is that of the closing brace: in {"name": } it is the tenth character.
  EXPECT_EQ(FirstError().rfind("template assets/resources/Bad.json: line 1, column 10: malformed JSON: ", 0), 0u)
      << FirstError();

  log.Clear();
  Write("resources/Field.json", R"({"name": "F", "components": [{"type": "SceneProbe", "fields": {"count": "x"}}]})");
  // A field of the wrong type is reported but does not stop the instance from being made, unlike
  // malformed JSON above.
  ASSERT_NE(Resources::Instantiate("Field"), nullptr);
  EXPECT_EQ(FirstError(), "template assets/resources/Field.json: /components/0/fields/count: expected an integer, found string");
}

// Each bound of template expansion stops its own kind of runaway file with
// one line naming it, and the scene still loads with what came before.
TEST_F(TemplateTest, RunawayExpansionStopsAtItsLimitAndSaysWhich) {
  // A chain of tiny templates, each placing the next (the probe that grew
  // to gigabytes at a thousand links).
  for (int i = 0; i < 40; ++i)
    Write("resources/Chain" + std::to_string(i) + ".json",
          R"({"name": "L", "children": [{"template": "resources/Chain)" + std::to_string(i + 1) + R"(.json"}]})");
  // Ends the chain that starts at Chain0. Chain0 to Chain15 are 16 templates deep, so the
  // placement of Chain16, inside Chain15, is the one refused.
  Write("resources/Chain40.json", R"({"name": "End"})");
  // One template of a few hundred kilobytes placed over and over.
  Write("resources/Heavy.json", R"({"name": "Heavy")" + std::string(400'000, ' ') + "}");
  std::string heavy;
  // 200 placements of about 400,000 bytes come to some 80 MB if each one counts. The padding is
  // plain whitespace, so the file stays valid JSON.
  for (int k = 0; k < 200; ++k) heavy += std::string(k ? ", " : "") + R"({"template": "resources/Heavy.json"})";
  // Objects nested a hundred deep with long names: each is known by its
  // whole path, in its own file and in the file placing it, so the text kept
  // grows with the square of the depth.
  std::string deep = R"({"name": "Deep"})";
  // Builds from the inside out, each pass wrapping the text so far. With 1000-letter names the
  // paths add up to about 1000 * (1 + ... + 100), or 5 MB. Kept for both files that is some 10 MB
  // a placement, so two of them pass 16 MiB where one would not.
  for (int k = 0; k < 100; ++k) deep = R"({"name": ")" + std::string(1000, 'a' + k % 26) + R"(", "children": [)" + deep + "]}";
  Write("resources/Deep.json", deep);
  // The variable is reused for the scene's objects, so this has to follow the write of Deep.json.
  deep = R"({"template": "resources/Deep.json"}, {"template": "resources/Deep.json"})";

  struct Case {
    const char* name;
    std::string objects;
    std::string error;
  } cases[] = {
      {"chain", R"({"template": "resources/Chain0.json"})",
       "template assets/resources/Chain15.json: /children/0/template: templates nest more than 16 deep here, the "
       "deepest one load may place them; this placement is left out"},
      {"heavy", heavy, "of template files one load may read; this placement and the rest that would pass it are left out"},
      {"deep", deep, "the objects' paths would pass the 16 MiB one load may keep for references"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Write("scenes/Runaway.json", R"({"objects": [{"name": "Before"}, )" + c.objects + "]}");
    int errors = -1;
    Scene* s = LoadActive("Runaway", &errors);
    ASSERT_NE(s, nullptr);
    // Exactly one error, even for the heavy case, where many placements in a row may be refused.
    EXPECT_EQ(errors, 1) << FirstError();
    EXPECT_NE(FirstError().find(c.error), std::string::npos) << FirstError();
    EXPECT_EQ(s->rootObjects()[0]->name(), "Before");
    // A loose upper bound: Before and at most 200 placements make 201 roots.
    EXPECT_LE(s->rootObjects().size(), 2u + 200u);
  }
}

TEST_F(TemplateTest, ResourcesLoadDataFilesAndTemplatesByStem) {
  // The closing brace is left out on purpose: loading as text must not parse, so the failure shows
  // only in ParseJson. The text has 16 characters, hence the error at column 17.
  Write("resources/LevelSolutions/Level3.txt", "{\"moves\": [1, 2]");
  auto text = Resources::Load<TextAsset>("LevelSolutions/Level3");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "{\"moves\": [1, 2]");
  EXPECT_EQ(text->path(), "resources/LevelSolutions/Level3.txt");
  nlohmann::json j;
  EXPECT_FALSE(text->ParseJson(j));
  EXPECT_EQ(FirstError().rfind("data assets/resources/LevelSolutions/Level3.txt: line 1, column 17: malformed JSON: ", 0), 0u)
      << FirstError();

  auto t1 = Resources::Load<Template>("Emitter");
  auto t2 = Resources::Load<Template>("Emitter.json");
  ASSERT_NE(t1, nullptr);
  // Compares pointers, so both spellings have to lead to the same object and not to two equal
  // ones.
  EXPECT_EQ(t1, t2);  // one cached asset
  EXPECT_EQ(t1->name(), "Emitter");
  EXPECT_EQ(Resources::Load<TextAsset>("LevelSolutions/Level4"), nullptr);
}

}  // namespace
}  // namespace scenefile_test
