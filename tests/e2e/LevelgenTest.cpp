// tools/levelgen/levelgen.py on descriptions a designer might get wrong: each
// is refused with one line naming the file, the line and the field, and
// nothing is written; a sound description passes, and one using every room
// piece becomes the scene it describes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoom = "palette dawn\nroom 10 6 10\nnorth coral\nfloor sand\n";
constexpr const char* kFarView = "camera yaw 40 pitch 50 distance 40\n";

// One faulty description. The expected text starts with the line number, counted in the whole file
// with the room's lines before it.
struct BadCase {
  const char* what;
  const char* text;
  const char* says;  // after "levelgen: FILE:"
};

class LevelgenTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running at once out of each other's folder. Anything left
  // under the same name is cleared first, so each test starts with an empty one.
  LevelgenTest() : dir(::testing::TempDir() + "quindle_levelgen_" + std::to_string(::getpid())) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~LevelgenTest() override { fs::remove_all(dir); }

  // The description, with a start view far enough out to show the room
  // whole unless it has a view of its own.
  ProcessResult Check(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name + ".level";
    std::ofstream(path) << text << (text.find("camera ") == std::string::npos ? kFarView : "");
    return RunProcess(SourcePath("tools/levelgen/levelgen.py"), {"--check", path});
  }
  std::string dir;
};

}  // namespace

TEST_F(LevelgenTest, MistakesAreNamedByFileAndLine) {
  const std::string room = kRoom;
  const BadCase cases[] = {
      {"unknown shape", "target A cone at 0 1 3 color coral\n", "5: shape: unknown shape 'cone'"},
      {"colour not in the palette", "target A cube at 0 1 3 color crimson\n",
       "5: color: palette dawn has no colour 'crimson'"},
      {"no position", "target A cube size 1 color coral\n", "5: at: target A needs 'at X Y Z'"},
      {"not a number", "target A cube at 0 one 3 color coral\n", "5: expected a number, found 'one'"},
      {"a colour word at the end", "target A cube at 0 1 3 color\n", "5: color: 'color' needs a colour"},
      {"band and hidden", "target A cube at 0 1 3 color coral band teal hidden sky\n",
       "5: hidden: a target has a band or a hidden colour, not both"},
      {"a wall the room lacks", "north2 coral\ntarget A cube at 0 1 3 color coral\n",
       "5: north2: this room has no north2 wall"},
      {"a door wider than its wall", "door north 4 12\ntarget A cube at 0 1 3 color coral\n",
       "5: from: the opening runs from 0 to the wall's length (10.00)"},
      {"a door in no wall", "door attic 1 2\ntarget A cube at 0 1 3 color coral\n", "5: wall: no wall 'attic'"},
      {"an alcove without depth", "alcove Nook north 1 3 : teal\ntarget A cube at 0 1 3 color coral\n",
       "5: depth: an alcove needs 'depth D', above 0"},
      {"steps going nowhere", "steps S 0 0 2 2 up over to 2 color plum\ntarget A cube at 0 1 3 color coral\n",
       "5: up: 'up' names the way the steps rise"},
      {"decoration words on a target", "target A cube at 0 1 3 color coral float 1\n",
       "5: float: unknown word 'float' in a target line"},
      {"a decoration's tint outside the palette",
       "decor Kite sphere at 0 5 0 size 1 color sky tint crimson\n"
       "target A cube at 0 1 3 color coral\n",
       "5: tint: palette dawn has no colour 'crimson'"},
      {"a start view that crops the room", "camera yaw 40 pitch 50 distance 14\ntarget A cube at 0 1 3 color coral\n",
       "5: camera: the start view crops the room at 9:16; distance"},
      {"teaching a target that is not there", "teach Z NorthWall\ntarget A cube at 0 1 3 color coral\n",
       "5: teach: no target named 'Z'"},
      {"panels longer than the wall", "east coral:6 teal:6\ntarget A cube at 0 1 3 color coral\n",
       "5: the panels (12.00) are longer than the wall (10.00)"},
      {"two objects of one name", "target A cube at 0 1 3 color coral\ntarget A cube at 1 1 3 color coral\n",
       "6: two objects are named A"},
      {"unknown line", "doorway north 2\ntarget A cube at 0 1 3 color coral\n", "5: unknown line 'doorway'"},
      {"a room cut bigger than itself", "target A cube at 0 1 3 color coral\nroom 4 4 4 cut ne 5 1\n",
       "6: room: a level has one room line"},
      {"a part before any target", "part Cap slab at 0 1 0 size 1 color coral\n",
       "5: a 'part' line follows the target it belongs to"},
      {"a flicker deep enough to flash", "flicker 0.6 1\ntarget A cube at 0 1 3 color coral\n",
       "5: flicker: MIN below 0.9 flashes the lit walls"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult r = Check("Bad", room + c.text);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.rfind("levelgen: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("Bad.level:" + std::string(c.says)), std::string::npos) << r.output;
    EXPECT_EQ(r.Lines().size(), 1u) << r.output;
  }
  ProcessResult none = Check("Empty", kRoom);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.output.find("Empty.level: no target"), std::string::npos) << none.output;
}

TEST_F(LevelgenTest, ASoundDescriptionPassesAndWritesNothing) {
  ProcessResult r = Check("Good", std::string(kRoom) +
                                      "target A cube at 0 1.5 3.9 size 0.9 color coral band teal\n"
                                      "part Cap slab at 0 0.5 0 size 1 0.1 1 color plum\n"
                                      "target B sphere at 3.9 2 0 size 0.8 color teal\n");
  EXPECT_EQ(r.status, 0) << r.output;
  // Three lines follow the room, but the part belongs to target A and is not counted, which leaves
  // two. The name Good comes from the file's stem.
  EXPECT_NE(r.output.find("Good: 2 targets"), std::string::npos) << r.output;
  // Looks in the source tree's own scenes, where a scene of that name would show that --check had
  // written one.
  EXPECT_FALSE(fs::exists(SourcePath("assets/scenes/Good.json")));
}

namespace {

using nlohmann::json;

// Every object record of a scene, depth first.
void Walk(const json& objects, std::vector<const json*>& out) {
  for (const json& o : objects) {
    out.push_back(&o);
    if (o.contains("children")) Walk(o["children"], out);
  }
}

std::vector<std::string> Types(const json& o) {
  std::vector<std::string> out;
  for (const json& c : o.value("components", json::array())) out.push_back(c.value("type", ""));
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// An L-shaped room with a door, a window, an alcove, a split, steps, a ramp, a
// platform, a column, a two-sided screen, tool-made shapes and decorations:
// the scene holds what each line says, the room plays in the game without an
// error line, and nothing the rule sees carries a decoration.
TEST_F(LevelgenTest, EveryRoomPieceBecomesItsScene) {
  const std::string path = dir + "/Pieces.level";
  std::ofstream(path) << "palette meadow\n"
                         "room 12 6 10 cut ne 5 4\n"
                         "north grass\neast poppy\nsouth cream\nwest cornflower\nnorth2 heather\neast2 soil:2 grass\n"
                         "floor cream\n"
                         "door west 3 5\n"
                         "window south 2 5 bottom 2 top 4\n"
                         "alcove Nook north 1 3 depth 1.2 top 3 : heather\n"
                         "steps Stair -5 -4 -2 -2 up east to 2 count 4 color soil\n"
                         "platform Deck -5 2 -3 5 height 2 color soil\n"
                         "ramp Slope 1 -4 3 -1 up north to 1.5 color heather\n"
                         "column Pillar at 0 -2 height 4 color poppy\n"
                         "wall Screen -2 0 2 0 height 3 both : grass | poppy\n"
                         "prop Gate arch at 3 1.5 -3 size 3 3 0.6 color cornflower\n"
                         "decor Lamp sphere at 0 5.5 2 size 0.5 color cream float 0.3 tint poppy sparkle\n"
                         "decor Vane lblock at -3 5 0 size 0.5 color heather rock 0 90 0 seconds 5\n"
                         "decor Canvas cube at 3 5 3 size 0.5 color grass paint poppy\n"
                         "flicker 0.9 1\n"
                         "target A stepped at -1 1.5 4 size 0.9 color grass band poppy\n"
                         "target B lblock at 4 2 -4.2 size 0.8 color cornflower\n"
                         "teach A NorthWall\n"
                         "camera yaw 40 pitch 50 distance 45\n";
  ProcessResult r = RunProcess(SourcePath("tools/levelgen/levelgen.py"), {"--out", dir, path});
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dir + "/Pieces.json");
  const json scene = json::parse(in, nullptr, false);
  ASSERT_FALSE(scene.is_discarded());
  std::vector<const json*> all;
  Walk(scene["objects"], all);
  std::map<std::string, const json*> byName;
  for (const json* o : all) byName[o->value("name", "")] = o;
  auto position = [&](const std::string& name) { return (*byName.at(name))["position"]; };

  // The L: the walls that met at the missing corner stop short of it, two more close it.
  for (const char* wall : {"NorthWall", "EastWall", "SouthWall", "WestWall", "NorthInnerWall", "EastInnerWallA",
                           "EastInnerWallB", "Floor", "Floor2"})
    EXPECT_TRUE(byName.count(wall)) << wall;
  // The door leaves the west wall in pieces round it, none across the doorway (z from -2 to 0).
  for (const json* o : all) {
    const std::string name = o->value("name", "");
    if (name.rfind("WestWall", 0) != 0) continue;
    const double z = (*o)["position"][2], y = (*o)["position"][1], half = (*o)["scale"][0].get<double>() / 2;
    EXPECT_FALSE(z - half < -1 && z + half > -1 && y < 4.2) << name << " crosses the door";
  }
  EXPECT_TRUE(byName.count("WestWall2"));
  EXPECT_TRUE(byName.count("SouthWall3")) << "a window leaves wall below, above and beside it";
  for (const char* part : {"NookBack", "NookLeft", "NookRight", "NookTop"}) EXPECT_TRUE(byName.count(part)) << part;
  EXPECT_NEAR(position("NookBack")[2].get<double>(), 6.2, 1e-6);
  // Four steps rising east, each a solid step higher than the last.
  for (int s = 1; s <= 4; ++s) {
    const json& step = *byName.at("Stair" + std::to_string(s));
    EXPECT_NEAR(step["scale"][1].get<double>(), 0.5 * s, 1e-6);
    EXPECT_LT(step["position"][0].get<double>(), -2);
  }
  EXPECT_NEAR(position("Deck")[1].get<double>(), 1, 1e-6);
  EXPECT_TRUE(byName.count("Slope") && byName.at("Slope")->contains("rotation"));
  EXPECT_TRUE(byName.count("Screen") && byName.count("ScreenBack"));
  EXPECT_EQ((*byName.at("Gate"))["components"][0]["fields"]["mesh"]["asset"], "meshes/shapes/arch.obj");
  EXPECT_TRUE(Has(Types(*byName.at("Gate")), "MeshCollider"));

  // Decorations: looks only, no collider; the rule's objects carry none.
  EXPECT_TRUE(Has(Types(*byName.at("Lamp")), "FloatingMotion"));
  EXPECT_TRUE(Has(Types(*byName.at("Lamp")), "MaterialColorTweener"));
  EXPECT_TRUE(Has(Types(*byName.at("Sparks")), "CopyColorFromParent"));
  EXPECT_TRUE(Has(Types(*byName.at("Vane")), "RotationTween"));
  EXPECT_TRUE(Has(Types(*byName.at("Canvas")), "PaintableObject"));
  EXPECT_TRUE(Has(Types(*byName.at("Sun")), "LightFlicker"));
  EXPECT_TRUE(Has(Types(*byName.at("Level")), "BlinkGroups"));
  for (const json* o : all) {
    const std::vector<std::string> t = Types(*o);
    const bool seen = Has(t, "BoxCollider") || Has(t, "MeshCollider") || Has(t, "SphereCollider");
    if (!seen) continue;
    for (const char* looks : {"FloatingMotion", "RotationTween", "MaterialColorTweener", "PaintableObject"})
      EXPECT_FALSE(Has(t, looks)) << o->value("name", "") << " carries " << looks;
  }

  // The game opens the room with no error line but the one for its missing
  // hints (it has no solution file).
  ProcessResult play = RunProcess(
      QuindleExe(), {"--headless", "--scene-file", dir + "/Pieces.json", "--seconds", "3", "--log-level", "warning"});
  EXPECT_EQ(play.status, 0) << play.output;
  for (const std::string& line : play.Lines())
    if (line.rfind("[E]", 0) == 0) {
      EXPECT_NE(line.find("LevelSolutions/Pieces"), std::string::npos) << line;
    }
}

// The palettes pass their check under every simulated colour vision, and the
// shape meshes are what their descriptions make.
TEST(LevelTools, PalettesPassTheirCheckAndShapeMeshesAreCurrent) {
  ProcessResult palettes = RunProcess(SourcePath("tools/levelgen/palettes.py"), {});
  EXPECT_EQ(palettes.status, 0) << palettes.output;
  EXPECT_NE(palettes.output.find("tritanopia"), std::string::npos);
  ProcessResult shapes = RunProcess(SourcePath("tools/levelgen/shapes.py"), {"--check"});
  EXPECT_EQ(shapes.status, 0) << shapes.output;
}
