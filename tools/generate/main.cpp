// quindle-generate: makes a new level at a chosen difficulty, proven by the
// solver, and writes its description, scene, solution file and report.
//
//   build/quindle-generate --difficulty 5 --seed 42 --out /tmp/room
//   build/quindle-generate --difficulty 5 --date 2027-01-05 --out /tmp/room
//
// The same arguments give the same files, byte for byte. Exit status: 0 with
// the four files written; 2 for bad arguments (nothing is written); 4 when
// the search found no room within its budget (nothing is written); 1 when
// the files could not be written (none is left behind).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/level/DailyDate.h"
#include "tools/generate/RoomGenerator.h"
#include "tools/generate/RoomFiles.h"

namespace {

const char* kUsage =
    "usage: quindle-generate --difficulty D (--seed N | --date YYYY-MM-DD) --out DIR [options]\n"
    "  --difficulty D   1 (gentle) to 10 (hard)\n"
    "  --seed N         the room's seed, a whole number from 0\n"
    "  --date DATE      that day's seed (the digits of the date: 2027-01-05 is 20270105)\n"
    "  --out DIR        the folder to write into (made when missing; files of the same name are replaced)\n"
    "  --name NAME      the scene's name and the files' stem (default Generated, or Daily-DATE with --date)\n"
    "  --assets DIR     the assets folder to read palettes from (default the source tree's)\n"
    "  --max-candidates N  rooms tried before giving up (default 400)\n"
    "  --layout KIND    every candidate in this layout: box, lshaped, split, gallery, terrace, mesa, columns,\n"
    "                   freewalls, arch (default: the seed picks)\n"
    "  --workers N      processes trying candidates side by side (default 2); the room does not depend on it\n"
    "  --verbose        one line per candidate\n"
    "writes DIR/NAME.level, DIR/NAME.json (the scene), DIR/NAME.solution.json, DIR/NAME.report.json\n"
    "exit status: 0 written, 2 bad arguments, 4 nothing found within the budget, 1 the files could not be written\n";

// Ends the process with status 2, so code after a failed check can rely on the value being good.
// The message and the usage go to stderr.
[[noreturn]] void Bad(const std::string& message) {
  std::fprintf(stderr, "quindle-generate: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// Reads plain decimal digits into out and refuses values above max. The digit check comes first
// because strtoull would accept leading spaces and signs, turning "-1" into a huge number. Twenty
// digits are enough for the largest 64-bit value, 18446744073709551615; "99999999999999999999"
// also has twenty, and is caught by the ERANGE that strtoull leaves in errno, which is why errno
// is cleared beforehand.
bool WholeNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
  GenerateOptions o;
  o.workers = 2;
  std::string out, seedText, dateText, name;
  bool haveDifficulty = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument as the option's value and moves i past it, so the loop does not
    // read it again as an option. It does not look at the value: in "--out --verbose" the folder
    // is "--verbose".
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Bad(a + " needs a value");
      return argv[++i];
    };
    unsigned long long n = 0;
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    } else if (a == "--difficulty") {
      const std::string v = next();
      // The limit of 1000 only bounds the parse; the generator's own constants decide the range.
      // If those change, the message here and the usage text must follow.
      if (!WholeNumber(v, 1000, n) || n < RoomGenerator::kMinDifficulty || n > RoomGenerator::kMaxDifficulty)
        Bad("--difficulty takes a whole number from 1 to 10, not \"" + v + "\"");
      o.difficulty = static_cast<int>(n);
      haveDifficulty = true;
    } else if (a == "--seed") {
      seedText = next();
      if (!WholeNumber(seedText, ~0ull, n)) Bad("--seed takes a whole number from 0, not \"" + seedText + "\"");
      o.seed = n;
    } else if (a == "--date") {
      dateText = next();
      const std::optional<DailyDate> d = DailyDate::Parse(dateText);
      if (!d) Bad("--date takes a real day written YYYY-MM-DD (from the year 2000), not \"" + dateText + "\"");
      o.seed = d->Seed();
      o.date = d->Text();
    } else if (a == "--out") {
      out = next();
    } else if (a == "--name") {
      name = next();
      if (!RoomFiles::ValidName(name))
        Bad("--name takes letters, digits and '-', starting with a letter, not \"" + name + "\"");
    } else if (a == "--assets") {
      o.assetsRoot = next();
    } else if (a == "--max-candidates") {
      const std::string v = next();
      // The upper limit of one million keeps the value well inside an int for the cast below.
      if (!WholeNumber(v, 1000000, n) || n < 1) Bad("--max-candidates takes a whole number from 1, not \"" + v + "\"");
      o.maxCandidates = static_cast<int>(n);
    } else if (a == "--workers") {
      const std::string v = next();
      if (!WholeNumber(v, 64, n) || n < 1) Bad("--workers takes a whole number from 1 to 64, not \"" + v + "\"");
      o.workers = static_cast<int>(n);
    } else if (a == "--layout") {
      const std::string v = next();
      // Cleared first, so that an unknown name is noticed even when an earlier --layout on the
      // same command line was valid. The loop compares the text with each kind's name and keeps
      // the matching index.
      o.layout = -1;
      for (int k = 0; k < RoomLayout::kKinds; ++k)
        if (v == RoomLayout::KindName(static_cast<LayoutKind>(k))) o.layout = k;
      if (o.layout < 0)
        Bad("--layout takes box, lshaped, split, gallery, terrace, mesa, columns, freewalls or arch, not \"" + v +
            "\"");
    } else if (a == "--verbose") {
      verbose = true;
    } else {
      Bad("unknown argument \"" + a + "\"");
    }
  }
  if (!haveDifficulty) Bad("--difficulty is needed");
  // The two are equal when both options are missing or both are given, and either case is refused.
  // This matters because --seed and --date both set o.seed, and the later one would silently win.
  if (seedText.empty() == dateText.empty()) Bad("give one of --seed and --date");
  if (out.empty()) Bad("--out is needed");
  // An explicit name wins, then the date, then the fixed default: --date 2027-01-05 without --name
  // gives Daily-2027-01-05.
  o.name = !name.empty() ? name : dateText.empty() ? "Generated" : "Daily-" + o.date;
  // Checked before the search, so that an unusable folder ends the run with status 2 at once and
  // not after all the candidates have been tried. An empty answer means the folder will do.
  if (std::string why = RoomFiles::CheckOutFolder(out); !why.empty()) Bad(why);
  // An empty root is let through: it stands for the default folder.
  if (!o.assetsRoot.empty() && !std::filesystem::is_directory(o.assetsRoot))
    Bad("--assets " + o.assetsRoot + " is not a folder");

  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  // Progress goes to stderr, which leaves standard output with just the summary line of a
  // successful run.
  if (verbose) o.progress = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  const GeneratedRoom room = RoomGenerator::Generate(o);
  if (!room.found) {
    std::fprintf(stderr, "quindle-generate: %s\n", room.error.c_str());
    return 4;
  }
  std::string error;
  if (!RoomFiles::Write(out, o.name, room, error)) {
    std::fprintf(stderr, "quindle-generate: %s\n", error.c_str());
    return 1;
  }
  // The chance is a fraction and is printed as a whole percentage: 0.25 appears as 25%.
  std::printf(
      "%s: \"%s\", %s, difficulty %d, %d targets, %d states, %d dead ends, %d-%d views, random play wins %.0f%% "
      "(%d candidates)\n",
      o.name.c_str(), room.title.c_str(), room.layout.c_str(), o.difficulty, room.targets, room.states, room.deadEnds,
      room.shortestWin, room.longestWin, room.randomWinChance * 100, room.candidatesTried);
  return 0;
}
