/*
 * Loads one authored scene, writes it back with SceneWriter and loads the result, comparing the
 * JSON, the live objects and the file's text layout. The later tests take the same scene, change
 * it in memory and check how the writer names what it refers to: by path, by an id, or as none
 * with a line in the log. What was written is then loaded or instantiated again, so writer and
 * loader are tested against each other.
 */
#include <gtest/gtest.h>

#include "engine/scene/SceneFileFixture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/SceneWriter.h"
#include "engine/scene/internal/SceneInternal.h"

namespace scenefile_test {
namespace {

// Tests index the roots by position: 0 is Room, 1 and 2 are the Twins, 3 is Pointer. The Twins
// share a name, so the path "Twin" is ambiguous and Pointer has to use the id "second". WallB has
// an id and WallA has none, which decides how references to them are expected to be written.
const char* kAuthored = R"({"objects": [
  {"name": "Room", "id": "room", "layer": 2, "position": [1, 0.1, -3], "rotation": [10, 45, 0], "scale": [1, 2, 1],
   "components": [
     {"type": "SceneProbe", "fields": {
       "speed": 0.1, "count": 42, "flag": true, "label": "x", "offset": [0.3, 0, 0], "turn": [0, 30, 0],
       "tint": [0.2, 0.4, 0.6, 1], "tint32": [5, 6, 7, 8], "mode": "Transform",
       "target": {"ref": "#wallB"}, "pivot": {"ref": "Room/Walls/WallA"}, "peer": {"ref": "Room/Walls/WallB"},
       "parts": [{"ref": "Room/Hidden"}, null],
       "groups": [{"label": "a", "members": [{"ref": "#wallB"}, {"ref": "Room/Walls/WallA"}]}],
       "weights": [0.25, 3], "swatch": {"asset": "swatches/Blue.json"}}},
     {"type": "SceneMarker", "enabled": false, "fields": {"value": -1}}],
   "children": [
     {"name": "Walls", "children": [{"name": "WallA"}, {"name": "WallB", "id": "wallB", "components": [{"type": "SceneProbe"}]}]},
     {"name": "Hidden", "active": false}]},
  {"name": "Twin"},
  {"name": "Twin", "id": "second", "components": [{"type": "SceneMarker"}]},
  {"name": "Pointer", "components": [{"type": "SceneProbe", "fields": {"target": {"ref": "#second"}}}]}
]})";

class SceneWriterTest : public SceneFileTest {
 protected:
  // GoogleTest builds a new fixture for each test, so both files are in place before a test body
  // runs.
  SceneWriterTest() {
    Write("swatches/Blue.json", R"({"color": [0, 0, 1, 1]})");
    Write("scenes/Authored.json", kAuthored);
  }
};

TEST_F(SceneWriterTest, LoadSaveLoadKeepsEverything) {
  Scene* s = LoadActive("Authored");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{});
  nlohmann::ordered_json first = SceneWriter::SceneToJson(*s);
  std::string path = Full("scenes/Saved.json");
  ASSERT_TRUE(SceneWriter::SaveScene(*s, path));

  // Starts at -1 so that the check for 0 passes only if LoadActive really stored a count.
  int errors = -1;
  Scene* again = LoadActive("Saved", &errors);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(errors, 0) << FirstError();
  // Written again, the reloaded scene gives the same text.
  nlohmann::ordered_json second = SceneWriter::SceneToJson(*again);
  // The scenes were loaded under the names Authored and Saved, so the name is evened out before
  // comparing. ordered_json keeps key order, so a key that moved would fail the comparison too.
  second["name"] = first["name"];
  EXPECT_EQ(first.dump(2), second.dump(2));

  GameObject* room = again->rootObjects()[0];
  EXPECT_EQ(room->layer(), 2);
  EXPECT_NEAR(glm::length(room->transform()->localPosition() - Vector3(1, 0.1f, -3)), 0, 1e-6);
  EXPECT_NEAR(glm::length(room->transform()->localEulerAngles() - Vector3(10, 45, 0)), 0, 1e-3);
  EXPECT_EQ(room->transform()->localScale(), Vector3(1, 2, 1));
  EXPECT_FALSE(room->transform()->Find("Hidden")->gameObject()->activeSelf());
  EXPECT_FALSE(room->GetComponent<SceneMarker>()->enabled());
  EXPECT_EQ(room->GetComponent<SceneMarker>()->value, -1);

  auto* p = room->GetComponent<SceneProbe>();
  GameObject* wallA = room->transform()->Find("Walls/WallA")->gameObject();
  GameObject* wallB = room->transform()->Find("Walls/WallB")->gameObject();
  EXPECT_FLOAT_EQ(p->speed, 0.1f);
  EXPECT_EQ(p->count, 42);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->mode, Mode::Transform);
  EXPECT_NEAR(Rotation::EulerAngles(p->turn).y, 30, 1e-3);
  EXPECT_EQ(p->tint32, Color32(5, 6, 7, 8));
  EXPECT_EQ(p->weights, (std::vector<float>{0.25f, 3}));
  // wallA and wallB come from the reloaded scene, so these compare pointers within it. A ref names
  // only an object; the field's type decides whether the handle yields the object, its Transform
  // or its SceneProbe.
  EXPECT_EQ(p->target.Get(), wallB);
  EXPECT_EQ(p->pivot.Get(), wallA->transform());
  EXPECT_EQ(p->peer.Get(), wallB->GetComponent<SceneProbe>());
  // The authored list is one reference and a null, so a size of 2 shows that an empty entry keeps
  // its place.
  EXPECT_EQ(p->parts.size(), 2u);
  EXPECT_EQ(p->parts[0].Get(), room->transform()->Find("Hidden")->gameObject());
  EXPECT_EQ(p->groups[0].members, (std::vector<Handle<GameObject>>{wallB, wallA}));
  ASSERT_NE(p->swatch, nullptr);
  EXPECT_EQ(p->swatch->color.b, 1);
  EXPECT_EQ(again->rootObjects()[3]->GetComponent<SceneProbe>()->target.Get(), again->rootObjects()[2]);

  // What the file says, in the authored shapes.
  const auto& fields = first["objects"][0]["components"][0]["fields"];
  // As a double, the float 0.1f is 0.10000000149..., so a plain widening would not print as 0.1.
  EXPECT_EQ(fields["speed"].dump(), "0.1");
  EXPECT_EQ(fields["mode"], "Transform");
  // WallB is written by its id, while WallA, which has none, is written by path.
  EXPECT_EQ(fields["target"].dump(), R"({"ref":"#wallB"})");
  EXPECT_EQ(fields["pivot"].dump(), R"({"ref":"Room/Walls/WallA"})");
  EXPECT_EQ(fields["swatch"].dump(), R"({"asset":"swatches/Blue.json"})");
  EXPECT_EQ(first["objects"][0]["rotation"].dump(), "[10.0,45.0,0.0]");
  std::string text;
  ASSERT_TRUE(SceneFileLog::ReadText(path, text));
  // The layout steps by two spaces and keeps short arrays and references on one line. An object's
  // keys sit at 6 spaces and a component's field keys at 12.
  EXPECT_NE(text.find("\n      \"position\": [1.0, 0.1, -3.0],\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n            \"target\": {\"ref\": \"#wallB\"},\n"), std::string::npos);
}

TEST_F(SceneWriterTest, MadeUpIdsForObjectsAPathCannotName) {
  Scene* s = LoadActive("Authored");
  ASSERT_NE(s, nullptr);
  // Without the recorded ids the writer has to choose for itself how to name each referenced
  // object.
  SceneInternal::FileIds(*s).clear();  // as if built in code
  nlohmann::ordered_json doc = SceneWriter::SceneToJson(*s);
  EXPECT_EQ(doc["objects"][2]["id"], "Twin_1");
  auto names = doc["objects"][2].items().begin();
  EXPECT_EQ(std::next(names).key(), "id");  // right after the name
  EXPECT_EQ(doc["objects"][3]["components"][0]["fields"]["target"].dump(), R"({"ref":"#Twin_1"})");
  // WallB was "#wallB" in the file, but with its id gone its unique path is enough and no id is
  // made up.
  EXPECT_EQ(doc["objects"][0]["components"][0]["fields"]["target"].dump(), R"({"ref":"Room/Walls/WallB"})");

  // Parsing into plain json sorts the keys, so this load cannot lean on the order the writer
  // chose.
  auto reloaded = SceneLoader::LoadFromJson(nlohmann::json::parse(doc.dump()), "Again", "scene test");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->rootObjects()[3]->GetComponent<SceneProbe>()->target.Get(), reloaded->rootObjects()[2]);
}

TEST_F(SceneWriterTest, SubtreeSavesAsATemplateAndDropsOutsideReferences) {
  Scene* s = LoadActive("Authored");
  ASSERT_NE(s, nullptr);
  GameObject* walls = s->rootObjects()[0]->transform()->Find("Walls")->gameObject();
  auto* probe = walls->transform()->Find("WallB")->gameObject()->GetComponent<SceneProbe>();
  // The first Twin lies outside Walls, while WallA, set next, lies inside, so one save covers a
  // dropped reference and a kept one.
  probe->target = s->rootObjects()[1];
  probe->parts = {walls->transform()->Find("WallA")->gameObject()};
  auto made = std::make_shared<Swatch>();
  made->set_name("Temp");
  probe->swatch = made;
  std::string path = Full("resources/Walls.json");
  // Dropped references do not make the save fail: it returns true and the log tells what was lost.
  // Paths in those lines start at the saved object, hence Walls/WallB and not Room/Walls/WallB.
  ASSERT_TRUE(SceneWriter::SaveObject(*walls, path));
  EXPECT_TRUE(
      log.Contains("SceneWriter: Walls/WallB SceneProbe.target refers to Twin, which is not among the objects "
                   "saved; written as none"));
  EXPECT_TRUE(
      log.Contains("SceneWriter: Walls/WallB SceneProbe.swatch: the asset \"Temp\" was made at run time and has "
                   "no file; written as none"));

  // Saving under resources/ is what lets the file be found here by its stem.
  GameObject* copy = Resources::Instantiate("Walls", {0, 5, 0}, Rotation::Identity());
  ASSERT_NE(copy, nullptr);
  auto* p = copy->transform()->Find("WallB")->gameObject()->GetComponent<SceneProbe>();
  EXPECT_TRUE(p->target.IsUnset());
  ASSERT_EQ(p->parts.size(), 1u);
  EXPECT_EQ(p->parts[0].Get(), copy->transform()->Find("WallA")->gameObject());  // inside the copy
}

}  // namespace
}  // namespace scenefile_test
