#pragma once
// Small builders for hand-made solutions: objects named by letters, moves of
// those objects, runs of moves.
#include <initializer_list>
#include <memory>
#include <string>

#include "game/solutions/LevelSolution.h"

namespace solutions_test {

// An object whose hash is its name followed by "Quindle/Flat", as the robust
// hash of a flat-shaded object is.
inline LevelObject Obj(const std::string& name) { return LevelObject(name, name + "Quindle/Flat"); }

inline SolutionTargetRemovalMove Move(const std::string& target, std::initializer_list<const char*> receivers = {},
                                      float x = 0, float y = 0) {
  SolutionTargetRemovalMove m;
  m.target = Obj(target);
  for (const char* r : receivers) m.receivers.emplace_back(r, std::string(r) + "Quindle/Flat", "Cube");
  m.inputX = x;
  m.inputY = y;
  return m;
}

// A run removing the named targets in order, each with no receivers.
inline LevelRun MakeRun(std::initializer_list<const char*> targets, bool win = true) {
  LevelRun r;
  r.leadsToWin = win;
  for (const char* t : targets) r.moves.push_back(Move(t));
  return r;
}

inline std::shared_ptr<LevelSolution> Solution(std::initializer_list<LevelRun> runs) {
  auto s = std::make_shared<LevelSolution>();
  s->runs = runs;
  return s;
}

}  // namespace solutions_test
