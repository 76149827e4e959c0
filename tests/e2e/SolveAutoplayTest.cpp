// End to end: quindle-solve solves a tiny level and writes its solution;
// quindle --autoplay then completes the level from that file. Also the exit
// statuses for an unsolvable level, a missing scene and a move that removes
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "e2e/TinyRoom.h"
#include "game/solutions/LevelSolution.h"
#include "support/TextFile.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

using testsupport::ReadText;

class SolveAutoplayTest : public ::testing::Test {
 protected:
  SolveAutoplayTest() {
    dir = ::testing::TempDir() + "quindle_e2e_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~SolveAutoplayTest() override { fs::remove_all(dir); }

  std::string WriteLevel(const std::string& name, const std::string& json) {
    std::string p = dir + "/" + name + ".json";
    std::ofstream(p) << json;
    return p;
  }
  Result Exec(const std::string& args) {
    Result r;
    std::string cmd = args + " >" + dir + "/stdout.txt 2>" + dir + "/stderr.txt";
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadText(dir + "/stdout.txt");
    r.err = ReadText(dir + "/stderr.txt");
    return r;
  }
  Result Solve(const std::string& args) { return Exec(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve --quiet " + args); }
  Result Play(const std::string& args) {
    return Exec(std::string(QUINDLE_BINARY_DIR) + "/quindle --headless --log-level error --seconds 120 " + args);
  }

  std::string dir;
};

}  // namespace

TEST_F(SolveAutoplayTest, SolverSolvesAndAutoplayCompletesFromItsFile) {
  std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  std::string out = dir + "/solutions/TinyRoom.json";
  Result s = Solve("--scene-file " + level + " --out " + out);
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_NE(s.out.find("level TinyRoom: solvable"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("dead ends: 0"), std::string::npos) << s.out;

  auto solution = LevelSolution::LoadFile(out, out);
  ASSERT_NE(solution, nullptr);
  ASSERT_FALSE(solution->runs.empty());
  // Every run wins here, each removes the three targets once, and A always
  // comes before C (C needs the wall A recolours).
  for (const LevelRun& run : solution->runs) {
    EXPECT_TRUE(run.leadsToWin);
    std::string order;
    for (const auto& m : run.moves) order += m.target.nameText().back();
    ASSERT_EQ(order.size(), 3u) << order;
    EXPECT_LT(order.find('A'), order.find('C')) << order;
    EXPECT_EQ(run.moves[0].target.hashText(), run.moves[0].target.nameText() + "Quindle/Flat");
  }
  // The move for A recorded the north wall halves as receivers, through the link.
  for (const auto& m : solution->runs[0].moves)
    if (m.target.nameText() == "TargetA") {
      std::vector<std::string> rec;
      for (const auto& r : m.receivers) rec.push_back(r.nameText() + "/" + r.meshName.value_or("?"));
      std::sort(rec.begin(), rec.end());
      EXPECT_EQ(rec, (std::vector<std::string>{"NorthWallA/Cube", "NorthWallB/Cube"}));
    }

  // A second solve finds nothing new: every run is in the file already.
  Result again = Solve("--scene-file " + level + " --out " + out);
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("written: 0"), std::string::npos) << again.out;
  EXPECT_EQ(LevelSolution::LoadFile(out, out)->runs.size(), solution->runs.size());

  Result p = Play("--scene-file " + level + " --autoplay --solution " + out);
  EXPECT_EQ(p.status, 0) << p.out << p.err;
  EXPECT_NE(p.out.find("autoplay: scene TinyRoom completed"), std::string::npos) << p.out << p.err;
}

TEST_F(SolveAutoplayTest, TheTestRoomOfTheGameSolvesAndPlays) {
  if (!fs::exists(std::string(QUINDLE_SOURCE_DIR) + "/assets/scenes/TestRoom.json")) GTEST_SKIP() << "no TestRoom scene";
  std::string out = dir + "/TestRoom.json";
  Result s = Solve("TestRoom --out " + out);
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_NE(s.out.find("level TestRoom: solvable"), std::string::npos) << s.out;
  Result p = Play("--scene TestRoom --autoplay --solution " + out);
  EXPECT_EQ(p.status, 0) << p.out << p.err;
}

TEST_F(SolveAutoplayTest, AMoveThatRemovesNothingFailsNamingIt) {
  std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  auto solution = std::make_shared<LevelSolution>();
  LevelRun run;
  SolutionTargetRemovalMove m;
  m.target = LevelObject("TargetA", "TargetAQuindle/Flat");
  m.inputX = 225;  // the start view, looking down on the floor
  m.inputY = 75;
  run.moves.push_back(m);
  solution->runs.push_back(run);
  ASSERT_TRUE(solution->SaveFile(dir + "/bad.json"));
  Result p = Play("--scene-file " + level + " --autoplay --solution " + dir + "/bad.json");
  EXPECT_EQ(p.status, 4);
  EXPECT_NE(p.err.find("move 0 (target TargetA, inputX 225, inputY 75) did not remove its target within 10 s"),
            std::string::npos)
      << p.err;
}

TEST_F(SolveAutoplayTest, UnsolvableLevelsAndLoadErrors) {
  std::string level = WriteLevel("Stuck", e2e::TinyRoomJson("Plum"));
  Result s = Solve("--scene-file " + level + " --out " + dir + "/Stuck.out.json");
  EXPECT_EQ(s.status, 3) << s.out << s.err;
  EXPECT_NE(s.out.find("not solvable"), std::string::npos);
  EXPECT_EQ(s.out.find("dead ends: 0"), std::string::npos) << s.out;
  // The runs that end stuck are written, marked as not winning.
  auto stuck = LevelSolution::LoadFile(dir + "/Stuck.out.json", "stuck");
  ASSERT_NE(stuck, nullptr);
  ASSERT_FALSE(stuck->runs.empty());
  for (const LevelRun& run : stuck->runs) EXPECT_FALSE(run.leadsToWin);

  EXPECT_EQ(Solve("--scene-file " + dir + "/Missing.json --out " + dir + "/x.json").status, 1);
  std::ofstream(dir + "/Broken.json") << "{\"objects\": [";
  EXPECT_EQ(Solve("--scene-file " + dir + "/Broken.json --out " + dir + "/x.json").status, 1);
  EXPECT_EQ(Solve("NoSuchLevel --out " + dir + "/x.json").status, 1);
  // Autoplay without a solution to play.
  Result p = Play("--scene-file " + level + " --autoplay --solution " + dir + "/none.json");
  EXPECT_EQ(p.status, 1) << p.err;
}

// A search stopped by --max-states called the level "not solvable" (status 3)
// and wrote an empty solution file over nothing, or kept going on a file.
TEST_F(SolveAutoplayTest, ACutOffSearchSaysSoAndNeverShrinksOrEmptiesAFile) {
  const std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  const std::string out = dir + "/TinyRoom.out.json";
  ASSERT_EQ(Solve("--scene-file " + level + " --out " + out).status, 0);
  const std::string full = ReadText(out);
  ASSERT_FALSE(LevelSolution::LoadFile(out, out)->runs.empty());

  Result cut = Solve("--scene-file " + level + " --out " + out + " --max-states 1");
  EXPECT_EQ(cut.status, 4) << cut.out << cut.err;
  EXPECT_NE(cut.out.find("level TinyRoom: undecided: the search stopped at --max-states 1"), std::string::npos) << cut.out;
  EXPECT_EQ(cut.out.find("not solvable"), std::string::npos) << cut.out;
  EXPECT_EQ(ReadText(out), full);

  const std::string fresh = dir + "/Fresh.json";
  Result none = Solve("--scene-file " + level + " --out " + fresh + " --max-states 1");
  EXPECT_EQ(none.status, 4);
  EXPECT_NE(none.out.find("no file written at " + fresh), std::string::npos) << none.out;
  EXPECT_FALSE(fs::exists(fresh));
}

// --check measures a file without touching it: it passes only when the
// file's winning runs go through every winnable state.
TEST_F(SolveAutoplayTest, CheckTellsWhetherTheFileCoversEveryWinnableState) {
  const std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  const std::string out = dir + "/TinyRoom.out.json";
  EXPECT_EQ(Solve("--scene-file " + level + " --out " + out + " --check").status, 1);  // no file yet
  ASSERT_EQ(Solve("--scene-file " + level + " --out " + out).status, 0);
  auto full = LevelSolution::LoadFile(out, out);
  ASSERT_GE(full->runs.size(), 2u);
  const std::string written = ReadText(out);

  Result ok = Solve("--scene-file " + level + " --out " + out + " --check");
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  int k = 0, n = 0;
  const size_t at = ok.out.find("hint coverage: ");
  ASSERT_NE(at, std::string::npos) << ok.out;
  ASSERT_EQ(std::sscanf(ok.out.c_str() + at, "hint coverage: %d of %d", &k, &n), 2);
  EXPECT_EQ(k, n);
  EXPECT_EQ(ReadText(out), written);

  // Only the first run left: some winnable state is on no run.
  full->runs.resize(1);
  ASSERT_TRUE(full->SaveFile(out));
  Result partial = Solve("--scene-file " + level + " --out " + out + " --check");
  EXPECT_EQ(partial.status, 5) << partial.out;
  ASSERT_EQ(std::sscanf(partial.out.c_str() + partial.out.find("hint coverage: "), "hint coverage: %d of %d", &k, &n), 2);
  EXPECT_LT(k, n);
  EXPECT_GT(k, 0);
}

// Level 8 along a losing run: the game offers the restart by itself once the
// wrong move's colours have settled, behind the level's quote too.
TEST_F(SolveAutoplayTest, ALosingRunPlayedOutGetsTheRestartOffered) {
  const std::string losing = dir + "/Level8.losing.json";
  Result s = Solve("Level8 --out " + dir + "/Level8.json --losing-runs " + losing);
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_NE(s.out.find("losing runs: 1 written to " + losing), std::string::npos) << s.out;
  auto runs = LevelSolution::LoadFile(losing, losing);
  ASSERT_NE(runs, nullptr);
  ASSERT_EQ(runs->runs.size(), 1u);
  EXPECT_FALSE(runs->runs[0].leadsToWin);

  Result p = Exec(std::string(QUINDLE_BINARY_DIR) + "/quindle --headless --seconds 30 --trace-events --scene Level8 "
                  "--autoplay --solution " + losing);
  const std::string log = p.out + p.err;
  const size_t removed = log.find("event OnRemovalTargetRemoveTriggered(" + runs->runs[0].moves[0].target.nameText());
  ASSERT_NE(removed, std::string::npos) << log;
  EXPECT_NE(log.find("restart offered at ", removed), std::string::npos) << log;
  EXPECT_NE(p.status, 0);  // the level does not complete

  // A level without a dead end has no losing run to write.
  const std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  Result none = Solve("--scene-file " + level + " --out " + dir + "/t.json --losing-runs " + dir + "/t.lose.json");
  EXPECT_NE(none.out.find("losing runs: none"), std::string::npos) << none.out;
  EXPECT_FALSE(fs::exists(dir + "/t.lose.json"));
}

// Where the tool writes without --out: the source tree it was built from,
// named in --help; the path written is printed.
TEST_F(SolveAutoplayTest, HelpNamesWhereSolutionsGo) {
  Result help = Exec(std::string(QUINDLE_BINARY_DIR) + "/quindle-solve --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find(std::string(QUINDLE_SOURCE_DIR) + "/assets/resources/LevelSolutions/<w>.json"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("4 cut off by --max-states"), std::string::npos) << help.out;
  const std::string level = WriteLevel("TinyRoom", e2e::TinyRoomJson());
  Result s = Solve("--scene-file " + level + " --out " + dir + "/w.json");
  EXPECT_NE(s.out.find(" to " + dir + "/w.json"), std::string::npos) << s.out;
}

TEST_F(SolveAutoplayTest, BadNumbersOnTheCommandLineAreRefusedByName) {
  const std::string level = WriteLevel("Numbers", e2e::TinyRoomJson("Plum"));
  const std::string base = "--scene-file " + level + " --out " + dir + "/n.json ";
  for (const char* bad : {"--max-runs abc", "--max-runs -1", "--max-runs 3x", "--max-states 0", "--max-states 1e3",
                          "--step abc", "--step 0", "--step -5", "--step nan"}) {
    Result r = Solve(base + bad);
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.out << r.err;
    const std::string option(bad, std::string(bad).find(' '));
    EXPECT_NE(r.err.find("quindle-solve: " + option + " takes"), std::string::npos) << bad << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir + "/n.json")) << bad;
  }
}
