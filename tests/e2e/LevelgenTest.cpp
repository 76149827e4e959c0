// tools/levelgen/levelgen.py on descriptions a designer might get wrong: each
// is refused with one line naming the file and the line, and nothing is
// written; a sound description passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/E2eSupport.h"

namespace {

namespace fs = std::filesystem;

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

  // Writes the description and runs the script on it with --check. The stream is a temporary that
  // closes at the end of its statement, so the file is complete before the script opens it.
  ProcessResult Check(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name + ".level";
    std::ofstream(path) << text;
    return RunProcess(SourcePath("tools/levelgen/levelgen.py"), {"--check", path});
  }
  std::string dir;
};

constexpr const char* kRoom = "palette dawn\nroom 10 6 10\nnorth coral\nfloor sand\n";

}  // namespace

TEST_F(LevelgenTest, MistakesAreNamedByFileAndLine) {
  const std::string room = kRoom;
  const BadCase cases[] = {
      {"unknown shape", "target A cone at 0 1 3 color coral\n", "5: unknown shape 'cone'"},
      {"colour not in the palette", "target A cube at 0 1 3 color crimson\n", "5: palette dawn has no colour 'crimson'"},
      {"no position", "target A cube size 1 color coral\n", "5: target A needs 'at X Y Z'"},
      {"not a number", "target A cube at 0 one 3 color coral\n", "5: expected a number, found 'one'"},
      {"panels longer than the wall", "east coral:6 teal:6\ntarget A cube at 0 1 3 color coral\n",
       "5: the panels (12.00) are longer than the wall (10.00)"},
      {"two objects of one name", "target A cube at 0 1 3 color coral\ntarget A cube at 1 1 3 color coral\n",
       "6: two objects are named A"},
      {"unknown line", "doorway north 2\ntarget A cube at 0 1 3 color coral\n", "5: unknown line 'doorway'"},
      {"a part before any target", "part Cap slab at 0 1 0 size 1 color coral\n",
       "5: a 'part' line follows the target it belongs to"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult r = Check("Bad", room + c.text);
    EXPECT_EQ(r.status, 1) << r.output;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.output.rfind("levelgen: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("Bad.level:" + std::string(c.says)), std::string::npos) << r.output;
    // A single line also rules out a Python traceback, which would take several.
    EXPECT_EQ(r.Lines().size(), 1u) << r.output;
  }
  // The room alone has no faulty line to point at, so this message follows the file name without a
  // number.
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
