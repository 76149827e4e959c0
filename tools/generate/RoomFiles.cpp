/*
 * Checks where a generated room can be written, writes its four texts there, and turns a room into
 * JSON and back. Write fills temporary files first and renames them afterwards, and removes its
 * files if either stage fails. The search's worker processes send a kept room through ToJson, and
 * their parent rebuilds it with FromJson. Write calls neither ValidName nor CheckOutFolder, so a
 * caller that wants those checks makes them first.
 */
#include "tools/generate/RoomFiles.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "tools/generate/RoomGenerator.h"

namespace fs = std::filesystem;

namespace {

// Whether a file can be made in the existing folder `dir` (made and removed).
bool CanWriteIn(const fs::path& dir) {
  // The process id keeps two processes that probe one folder at once from using the same name.
  const fs::path probe = dir / (".quindle-generate-probe-" + std::to_string(::getpid()));
  {
    std::ofstream f(probe);
    if (!f) return false;
  }
  std::error_code ec;
  fs::remove(probe, ec);
  return true;
}

}  // namespace

// With no dot or slash allowed, the name stays a single path component inside the folder.
bool RoomFiles::ValidName(const std::string& name) {
  if (name.empty() || name.size() > 64 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

std::vector<std::string> RoomFiles::FileNames(const std::string& name) {
  return {name + ".level", name + ".json", name + ".solution.json", name + ".report.json"};
}

std::string RoomFiles::CheckOutFolder(const std::string& folder) {
  std::error_code ec;
  fs::path p = folder;
  const auto status = fs::status(p, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return "--out " + folder + " exists and is not a folder";
    if (!CanWriteIn(p)) return "--out " + folder + " is a folder this user cannot write into";
    return {};
  }
  // A missing folder is made: the nearest existing folder above it must take it.
  fs::path up = fs::absolute(p, ec).parent_path();
  while (!up.empty() && !fs::exists(up, ec) && up != up.parent_path()) up = up.parent_path();
  // For rooms/new/a with only rooms in place, the climb stops at rooms. A plain file in the way
  // stops it too, and is reported here.
  if (!fs::is_directory(up, ec)) return "--out " + folder + " lies under " + up.string() + ", which is not a folder";
  if (!CanWriteIn(up)) return "--out " + folder + " cannot be made: " + up.string() + " cannot be written into";
  return {};
}

bool RoomFiles::Write(const std::string& folder, const std::string& name, const GeneratedRoom& room,
                      std::string& error) {
  std::error_code ec;
  const fs::path dir = folder;
  // The folders this call makes, outermost first, so that a failure can take
  // them away again.
  std::vector<fs::path> made;
  // This must run before create_directories, after which nothing would be missing. If only a
  // exists, a/b/c gives {a/b, a/b/c}.
  for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(p, ec) && p != p.parent_path();
       p = p.parent_path())
    made.insert(made.begin(), p);
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot make the folder " + folder + " (" + ec.message() + ")";
    return false;
  }
  const std::vector<std::string> names = FileNames(name);
  // Paired by index with FileNames, so the two orders must change together.
  const std::string* texts[] = {&room.description, &room.scene, &room.solution, &room.report};
  std::vector<fs::path> temps, placed;
  auto undo = [&] {
    std::error_code e;
    for (const fs::path& t : temps) fs::remove(t, e);
    for (const fs::path& t : placed) fs::remove(t, e);
    // Innermost first, since remove takes a folder only when it is empty.
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, e);
  };
  for (size_t i = 0; i < names.size(); ++i) {
    // In the target folder itself, so that the rename stays within one file system.
    const fs::path temp = dir / ("." + names[i] + ".part-" + std::to_string(::getpid()));
    // Listed before it is opened, so undo also removes a half-written file.
    temps.push_back(temp);
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f << *texts[i];
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it.
    f.close();
    if (!f) {
      error = "cannot write " + temp.string();
      undo();
      return false;
    }
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path final = dir / names[i];
    // A file already there under this name is replaced.
    fs::rename(temps[i], final, ec);
    if (ec) {
      error = "cannot put " + final.string() + " in place (" + ec.message() + ")";
      undo();
      return false;
    }
    placed.push_back(final);
  }
  return true;
}

// The keys must match those in FromJson. The room's `error` is not carried over.
nlohmann::json RoomFiles::ToJson(const GeneratedRoom& r) {
  return {{"found", r.found},
          {"tried", r.candidatesTried},
          {"title", r.title},
          {"layout", r.layout},
          {"quote", r.quote},
          {"description", r.description},
          {"scene", r.scene},
          {"solution", r.solution},
          {"report", r.report},
          {"targets", r.targets},
          {"states", r.states},
          {"deadEnds", r.deadEnds},
          {"shortestWin", r.shortestWin},
          {"longestWin", r.longestWin},
          {"randomWinChance", r.randomWinChance}};
}

GeneratedRoom RoomFiles::FromJson(const nlohmann::json& j) {
  GeneratedRoom r;
  r.found = j.value("found", false);
  r.candidatesTried = j.value("tried", 0);
  r.title = j.value("title", "");
  r.layout = j.value("layout", "");
  r.quote = j.value("quote", "");
  r.description = j.value("description", "");
  r.scene = j.value("scene", "");
  r.solution = j.value("solution", "");
  r.report = j.value("report", "");
  r.targets = j.value("targets", 0);
  r.states = j.value("states", 0);
  r.deadEnds = j.value("deadEnds", 0);
  r.shortestWin = j.value("shortestWin", 0);
  r.longestWin = j.value("longestWin", 0);
  // The default's type sets the type read: with 0 instead of 0.0, a chance of 0.42 would come back
  // as 0.
  r.randomWinChance = j.value("randomWinChance", 0.0);
  return r;
}
