// build/quindle-generate from the outside: the same arguments give the same
// files, a date is its seed, the description it writes is one the level tools
// accept, and bad arguments or a fruitless search leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/E2eSupport.h"
#include "support/ScratchFolder.h"
#include "support/TextFile.h"

namespace fs = std::filesystem;

namespace {

std::string Generate() { return std::string(QUINDLE_BINARY_DIR) + "/quindle-generate"; }

using testsupport::ReadText;

// Endings added to a room's name. The folder count of 4 in the first test has to change along with
// this list.
const char* kFiles[] = {".level", ".json", ".solution.json", ".report.json"};

}  // namespace

// Folder a is the reference. Folder b repeats it with one worker, so its files must all match;
// folder c replaces the date with a seed and a name, so its report is left out of the comparison.
TEST(GenerateToolTest, SameArgumentsGiveTheSameFilesAndADateIsItsSeed) {
  testsupport::ScratchFolder dir("generate-tool");
  const std::string a = dir / "a", b = dir / "b", c = dir / "c";
  ProcessResult first = RunProcess(Generate(), {"--difficulty", "4", "--date", "2027-01-05", "--out", a});
  // The runs are asserted, not just expected, because the comparisons below mean nothing without
  // their files.
  ASSERT_EQ(first.status, 0) << first.output;
  // Another worker count, and the date's seed by hand under the date's name.
  ProcessResult second = RunProcess(Generate(), {"--difficulty", "4", "--date", "2027-01-05", "--out", b, "--workers", "1"});
  ASSERT_EQ(second.status, 0) << second.output;
  // The seed is the date's digits run together, 2027-01-05 becoming 20270105. The name is passed
  // too, so that the same file names can be looked up in all three folders.
  ProcessResult third = RunProcess(
      Generate(), {"--difficulty", "4", "--seed", "20270105", "--name", "Daily-2027-01-05", "--out", c});
  ASSERT_EQ(third.status, 0) << third.output;
  for (const char* ext : kFiles) {
    const std::string file = std::string("Daily-2027-01-05") + ext;
    SCOPED_TRACE(file);
    const std::string text = ReadText(a + "/" + file);
    // Two empty texts would compare equal, so emptiness has to fail before the comparison.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, ReadText(b + "/" + file));
    // The report says which day the room is for; the rest is the seed's.
    if (std::string(ext) == ".report.json") {
      EXPECT_NE(text.find("\"date\": \"2027-01-05\""), std::string::npos);
    } else {
      EXPECT_EQ(text, ReadText(c + "/" + file));
    }
  }
  // Only the four files, no leftovers of the writing.
  EXPECT_EQ(std::distance(fs::directory_iterator(a), fs::directory_iterator()), 4);

  // The description is one the level tools take, with the targets the
  // report counts.
  ProcessResult check = RunProcess(SourcePath("tools/levelgen/levelgen.py"), {"--check", a + "/Daily-2027-01-05.level"});
  EXPECT_EQ(check.status, 0) << check.output;
  const std::string report = ReadText(a + "/Daily-2027-01-05.report.json");
  const size_t at = report.find("\"targets\": ");
  ASSERT_NE(at, std::string::npos);
  // The search text is 11 characters long, and the number runs from there to the next comma or
  // newline. With "targets": 7, the match at 0 and the comma at 12 leave 12 - 0 - 11 = 1
  // character, the 7.
  const std::string targets = report.substr(at + 11, report.find_first_of(",\n", at) - at - 11);
  // The colon and space before the number keep a count of 3 from matching a printed 13.
  EXPECT_NE(check.output.find("Daily-2027-01-05: " + targets + " targets"), std::string::npos) << check.output;
}

TEST(GenerateToolTest, BadArgumentsExitTwoAndWriteNothing) {
  testsupport::ScratchFolder dir("generate-tool");
  // A plain file standing where a folder is expected: one case passes it as --out itself, another
  // as the parent of --out.
  const std::string file = dir / "file";
  std::ofstream(file) << "not a folder\n";
  const std::string out = dir / "out";
  struct Bad {
    std::vector<std::string> args;
    const char* says;
  };
  // 0 and 11 sit just outside both ends of the difficulty range. 2027-02-30 has the right form but
  // is no day of the calendar, while 2027-1-5 fails on its form alone, lacking the zeros.
  const Bad cases[] = {
      {{"--difficulty", "0", "--seed", "1", "--out", out}, "--difficulty takes a whole number from 1 to 10"},
      {{"--difficulty", "11", "--seed", "1", "--out", out}, "--difficulty takes a whole number from 1 to 10"},
      {{"--difficulty", "hard", "--seed", "1", "--out", out}, "not \"hard\""},
      {{"--seed", "1", "--out", out}, "--difficulty is needed"},
      {{"--difficulty", "3", "--seed", "-4", "--out", out}, "--seed takes a whole number from 0"},
      {{"--difficulty", "3", "--date", "2027-02-30", "--out", out}, "not \"2027-02-30\""},
      {{"--difficulty", "3", "--date", "2027-1-5", "--out", out}, "written YYYY-MM-DD"},
      {{"--difficulty", "3", "--date", "tomorrow", "--out", out}, "written YYYY-MM-DD"},
      {{"--difficulty", "3", "--seed", "1", "--date", "2027-01-05", "--out", out}, "give one of --seed and --date"},
      {{"--difficulty", "3", "--seed", "1"}, "--out is needed"},
      {{"--difficulty", "3", "--seed", "1", "--out", file}, "exists and is not a folder"},
      {{"--difficulty", "3", "--seed", "1", "--out", file + "/room"}, "which is not a folder"},
      {{"--difficulty", "3", "--seed", "1", "--out", out, "--name", "../up"}, "--name takes letters"},
      {{"--difficulty", "3", "--seed", "1", "--out", out, "--colour", "red"}, "unknown argument \"--colour\""},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.says);
    ProcessResult r = RunProcess(Generate(), c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    // rfind from position 0 can match only at the very start, so the message must open with the
    // tool's name.
    EXPECT_EQ(r.output.rfind("quindle-generate: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    // Checked after each case, as all but three share this path: a folder left by one would
    // otherwise be blamed on another.
    EXPECT_FALSE(fs::exists(out));
  }
  // The cases that named this file as a folder must not have overwritten it.
  EXPECT_EQ(ReadText(file), "not a folder\n");
  if (::geteuid() != 0) {  // root writes anywhere
    const std::string locked = dir / "locked";
    // Mode 0500 lets the owner list and enter the folder but create nothing in it; 0700 afterwards
    // makes it removable with its contents again.
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    ProcessResult r = RunProcess(Generate(), {"--difficulty", "1", "--seed", "1", "--out", locked});
    // Expected, not asserted: an early return here would skip restoring the folder's mode.
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("cannot write into"), std::string::npos) << r.output;
    ::chmod(locked.c_str(), 0700);
  }
}

TEST(GenerateToolTest, AFruitlessSearchExitsFourAndLeavesNoFolder) {
  testsupport::ScratchFolder dir("generate-tool");
  // Neither deep nor room exists yet, so the check at the end also covers a parent folder made on
  // the way.
  const std::string out = dir / "deep/room";
  // One candidate is not enough for the hardest band from this seed.
  ProcessResult r = RunProcess(Generate(), {"--difficulty", "10", "--seed", "3", "--max-candidates", "1", "--out", out});
  // Status 4 sets a search that found nothing apart from the 2 of bad arguments.
  EXPECT_EQ(r.status, 4) << r.output;
  EXPECT_NE(r.output.find("quindle-generate: no room at difficulty 10 from seed 3 in 1 candidates"), std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir / "deep"));
}
