#pragma once
// LevelSolution: the recorded runs of one level, a data asset stored as JSON
// at assets/resources/LevelSolutions/<w>.json (w: the last word of the level
// scene's name) and loaded by the resource path "LevelSolutions/" + w.
// Format: docs/solution-format.md.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Asset.h"
#include "game/solutions/LevelRun.h"

class LevelSolution : public engine::Asset {
 public:
  std::vector<LevelRun> runs;

  // A file holds at most this many runs, and this many moves and receivers
  // over all its runs (the shipped ones some fifty runs of a few moves; the
  // hint graph compares runs with each other); past either it is refused.
  static constexpr size_t kMaxRuns = 10'000;
  static constexpr size_t kMaxEntries = 100'000;
  // A name, hash or mesh name has at most this many characters (the shipped
  // ones at most 27; a hash 32).
  static constexpr size_t kMaxTextLength = 1024;

  // Logs the first stored run equal to `run` and returns true; false (and
  // nothing logged) when there is none.
  bool Contains(const LevelRun& run) const;

  // The word after the scene name's last space (the whole name without one).
  static std::string SolutionWord(const std::string& sceneName);
  // "Assets/Resources/LevelSolutions/" + w + ".asset": the authoring path.
  static std::string GetFilePath(const std::string& sceneName);
  // The resource path the game loads: "LevelSolutions/" + w.
  static std::string ResourcePath(const std::string& sceneName);

  // Reads a solution file. Returns nullptr after an error line naming the file
  // and the place when it is malformed.
  static std::shared_ptr<LevelSolution> LoadFile(const std::string& path, const std::string& displayName);
  // Parses JSON text; `where` names the source in error lines.
  static std::shared_ptr<LevelSolution> Parse(const std::string& text, const std::string& where);
  // The JSON text of this solution (the same format LoadFile reads).
  std::string ToJson() const;
  bool SaveFile(const std::string& path) const;
};
