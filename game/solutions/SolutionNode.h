#pragma once
#include <vector>

#include "game/solutions/LevelObjectSet.h"

namespace Solutions {

// One level state: the targets still present, and the states one recorded
// removal away. Children are members by identity and keep insertion order.
class SolutionNode {
 public:
  LevelObjectSet objects;
  std::vector<SolutionNode*> children;

  // Adds `child` unless this very node is a child already.
  void AddChild(SolutionNode* child);
};

}  // namespace Solutions
