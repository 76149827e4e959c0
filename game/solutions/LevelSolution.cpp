#include "game/solutions/LevelSolution.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/AssetDatabase.h"

using engine::Log;
using nlohmann::json;

bool LevelSolution::Contains(const LevelRun& run) const {
  for (size_t r = 0; r < runs.size(); ++r) {
    if (!LevelRun::Equal(runs[r], run)) continue;
    Log::Info("Found equal run (index " + std::to_string(r + 1) + "):");
    // Equal runs have the same number of moves, so one index serves both. The run index logged
    // above counts from 1, the moves here from 0.
    for (size_t i = 0; i < runs[r].moves.size(); ++i)
      Log::Info("Move " + std::to_string(i) + ": " + runs[r].moves[i].target.nameText() + " -> " +
                run.moves[i].target.nameText());
    return true;
  }
  return false;
}

std::string LevelSolution::SolutionWord(const std::string& sceneName) {
  // "Level 12" gives "12"; a name that ends in a space gives an empty word.
  size_t sp = sceneName.rfind(' ');
  return sp == std::string::npos ? sceneName : sceneName.substr(sp + 1);
}

std::string LevelSolution::GetFilePath(const std::string& sceneName) {
  return "Assets/Resources/LevelSolutions/" + SolutionWord(sceneName) + ".asset";
}

std::string LevelSolution::ResourcePath(const std::string& sceneName) {
  // The authoring path without its extension and without "Assets/Resources/".
  std::string p = GetFilePath(sceneName);
  // The last dot is the one before "asset", so dots inside the scene name survive.
  p = p.substr(0, p.rfind('.'));
  // 17 is the length of "Assets/Resources/", so "Level 12" ends up as "LevelSolutions/12". It must
  // change if the prefix in GetFilePath does.
  return p.substr(17);
}

namespace {

// Reads the solution tree; every problem is reported with the JSON place and
// the offending entry skipped.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}
  bool ok = true;

  // Counts a move or a receiver; false past the limit, said once.
  bool Entry(const std::string& place) {
    // One counter covers moves and receivers over all runs: entry 100,000 still passes and the
    // next one fails. Callers stop at the first false, which is why the error appears once.
    if (++entries_ <= LevelSolution::kMaxEntries) return true;
    Error(place, "more than the " + std::to_string(LevelSolution::kMaxEntries) +
                     " moves and receivers a solution may have");
    return false;
  }

  void Error(const std::string& place, const std::string& what) {
    Log::Error("solution " + where_ + ": " + place + ": " + what);
    ok = false;
  }

  bool Text(const json& j, const char* key, std::optional<std::string>& out, const std::string& place, bool required) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      if (required) Error(place + "/" + key, "missing");
      return !required;
    }
    if (!it->is_string()) {
      Error(place + "/" + key, "expected text");
      return false;
    }
    if (const size_t length = it->get_ref<const std::string&>().size(); length > LevelSolution::kMaxTextLength) {
      Error(place + "/" + key, std::to_string(length) + " characters, more than the " +
                                   std::to_string(LevelSolution::kMaxTextLength) + " a name may have");
      return false;
    }
    out = it->get<std::string>();
    return true;
  }

  bool Object(const json& j, LevelObject& o, const std::string& place) {
    if (!j.is_object()) {
      Error(place, "expected an object");
      return false;
    }
    bool good = Text(j, "name", o.name, place, false);
    // Text stands before && so that it runs even after an earlier failure, and every bad field of
    // the object gets its own error line.
    good = Text(j, "hash", o.hash, place, true) && good;
    good = Text(j, "meshName", o.meshName, place, false) && good;
    return good;
  }

  bool Number(const json& j, const char* key, float& out, const std::string& place) {
    auto it = j.find(key);
    if (it == j.end()) return true;  // angles default to 0
    if (!it->is_number()) {
      Error(place + "/" + key, "expected a number");
      return false;
    }
    // A float cannot hold it: it would turn into an infinity.
    if (std::fabs(it->get<double>()) > std::numeric_limits<float>::max()) {
      Error(place + "/" + key, it->dump() + " is beyond the range of a float");
      return false;
    }
    out = it->get<float>();
    return true;
  }

  bool Move(const json& j, SolutionTargetRemovalMove& m, const std::string& place) {
    if (!j.is_object()) {
      Error(place, "expected an object");
      return false;
    }
    auto t = j.find("target");
    if (t == j.end()) {
      Error(place + "/target", "missing");
      return false;
    }
    if (!Object(*t, m.target, place + "/target")) return false;
    if (auto r = j.find("receivers"); r != j.end()) {
      if (!r->is_array()) {
        Error(place + "/receivers", "expected an array");
        return false;
      }
      for (size_t i = 0; i < r->size(); ++i) {
        LevelObject o;
        // Places grow as the reader descends, for example "/runs/0/moves/2/receivers/1", to which
        // Text adds "/hash".
        const std::string at = place + "/receivers/" + std::to_string(i);
        if (!Entry(at)) return false;
        if (Object((*r)[i], o, at)) m.receivers.push_back(o);
        else return false;
      }
    }
    // A bad inputX ends the check, so a bad inputY in the same move is not reported with it.
    return Number(j, "inputX", m.inputX, place) && Number(j, "inputY", m.inputY, place);
  }

  bool Run(const json& j, LevelRun& run, const std::string& place) {
    if (!j.is_object()) {
      Error(place, "expected an object");
      return false;
    }
    if (auto w = j.find("leadsToWin"); w != j.end()) {
      if (!w->is_boolean()) {
        Error(place + "/leadsToWin", "expected true or false");
        return false;
      }
      run.leadsToWin = w->get<bool>();
    }
    auto mv = j.find("moves");
    // A run without "moves" is accepted as an empty run.
    if (mv == j.end()) return true;
    if (!mv->is_array()) {
      Error(place + "/moves", "expected an array");
      return false;
    }
    for (size_t i = 0; i < mv->size(); ++i) {
      SolutionTargetRemovalMove m;
      const std::string at = place + "/moves/" + std::to_string(i);
      // The move is counted before it is read, so nothing past the limit is parsed.
      if (!Entry(at) || !Move((*mv)[i], m, at)) return false;
      run.moves.push_back(std::move(m));
    }
    return true;
  }

 private:
  std::string where_;
  size_t entries_ = 0;
};

// Written with the fields in their declared order (ordered_json), as the
// format page shows them.
nlohmann::ordered_json ObjectJson(const LevelObject& o) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Absent fields are left out rather than written as empty text, so they read back as absent.
  if (o.name) j["name"] = *o.name;
  if (o.hash) j["hash"] = *o.hash;
  if (o.meshName) j["meshName"] = *o.meshName;
  return j;
}

}  // namespace

std::shared_ptr<LevelSolution> LevelSolution::Parse(const std::string& text, const std::string& where) {
  json doc;
  engine::JsonTextError error;
  std::vector<engine::JsonTextError> warnings;
  if (!engine::JsonText::Parse(text, doc, error, warnings)) {
    Log::Error("solution " + where + ": not valid JSON at " + error.Place() + ": " + error.reason);
    return nullptr;
  }
  // Warnings do not stop the load; only a parse error does.
  for (const engine::JsonTextError& w : warnings) Log::Warning("solution " + where + ": " + w.Place() + ": " + w.reason);
  Reader reader(where);
  if (!doc.is_object()) {
    reader.Error("", "expected an object with \"runs\"");
    return nullptr;
  }
  auto sol = std::make_shared<LevelSolution>();
  auto runs = doc.find("runs");
  if (runs == doc.end() || !runs->is_array()) {
    reader.Error("/runs", "missing or not an array");
    return nullptr;
  }
  // Checked before any run is read, so an oversized list costs no further work.
  if (runs->size() > kMaxRuns) {
    reader.Error("/runs", std::to_string(runs->size()) + " runs, more than the " + std::to_string(kMaxRuns) +
                              " a solution may have");
    return nullptr;
  }
  for (size_t i = 0; i < runs->size(); ++i) {
    LevelRun run;
    // One bad run rejects the whole solution, including the runs already read.
    if (!reader.Run((*runs)[i], run, "/runs/" + std::to_string(i))) return nullptr;
    sol->runs.push_back(std::move(run));
  }
  return sol;
}

std::shared_ptr<LevelSolution> LevelSolution::LoadFile(const std::string& path, const std::string& displayName) {
  std::string text;
  if (const engine::LoadError error = engine::JsonText::ReadFile(path, text); !error.ok()) {
    // A missing file is the caller's to report (a level without hints).
    if (error.kind != engine::LoadError::Kind::Missing) Log::Error("solution " + displayName + ": " + error.reason);
    return nullptr;
  }
  auto sol = Parse(text, displayName);
  if (sol) sol->set_name(displayName);
  return sol;
}

std::string LevelSolution::ToJson() const {
  using ojson = nlohmann::ordered_json;
  ojson runsJson = ojson::array();
  for (const LevelRun& r : runs) {
    ojson moves = ojson::array();
    for (const auto& m : r.moves) {
      ojson rec = ojson::array();
      for (const auto& o : m.receivers) rec.push_back(ObjectJson(o));
      ojson move = ojson::object();
      move["target"] = ObjectJson(m.target);
      move["receivers"] = rec;
      move["inputX"] = m.inputX;
      move["inputY"] = m.inputY;
      moves.push_back(std::move(move));
    }
    ojson run = ojson::object();
    run["leadsToWin"] = r.leadsToWin;
    run["moves"] = std::move(moves);
    runsJson.push_back(std::move(run));
  }
  ojson doc = ojson::object();
  doc["runs"] = std::move(runsJson);
  // Indents by one space per level and ends the text with a newline.
  return doc.dump(1) + "\n";
}

bool LevelSolution::SaveFile(const std::string& path) const {
  // The text goes to a sibling file first, so the file at path keeps its former content until the
  // rename.
  std::string tmp = path + ".tmp";
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before it is
    // renamed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      Log::Error("solution " + path + ": cannot write");
      return false;
    }
    out << ToJson();
    if (!out) {
      Log::Error("solution " + path + ": write failed");
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    Log::Error("solution " + path + ": cannot replace the old file");
    return false;
  }
  return true;
}

namespace {
// Solutions load through the asset database like every resource: the path
// "resources/LevelSolutions/W.json" (or without the extension).
[[maybe_unused]] const bool kLoader = [] {
  // Registration happens as a side effect of initialising kLoader, whose value is not read.
  engine::AssetDatabase::RegisterLoader<LevelSolution>(
      [](const std::string& rel, const std::string& full) -> std::shared_ptr<engine::Asset> {
        std::string file = full;
        // The size test comes first because size() - 5 would wrap around on a shorter name. "12"
        // becomes "12.json", while "12.json" stays as it is.
        if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) file += ".json";
        std::ifstream probe(file);
        if (!probe) return nullptr;  // absence is the caller's to report
        return LevelSolution::LoadFile(file, rel);
      });
  return true;
}();
}  // namespace
