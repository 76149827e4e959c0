#pragma once
#include <vector>

#include "game/solutions/SolutionTargetRemovalMove.h"

// One recorded run: the removals a player made, first removal first.
class LevelRun {
 public:
  bool leadsToWin = false;
  std::vector<SolutionTargetRemovalMove> moves;

  // Same number of moves, equal move by move; leadsToWin takes no part.
  static bool Equal(const LevelRun& a, const LevelRun& b);
};
