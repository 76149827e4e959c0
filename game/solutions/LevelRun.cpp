/*
 * Compares two runs move by move, checking lengths first so indexing stays in range.
 */
#include "game/solutions/LevelRun.h"

bool LevelRun::Equal(const LevelRun& a, const LevelRun& b) {
  if (a.moves.size() != b.moves.size()) return false;
  for (size_t i = 0; i < a.moves.size(); ++i)
    if (!SolutionTargetRemovalMove::Equal(a.moves[i], b.moves[i])) return false;
  return true;
}
