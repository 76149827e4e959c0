/*
 * Links level states, telling children apart by pointer and not by content.
 */
#include "game/solutions/SolutionNode.h"

#include <algorithm>

namespace Solutions {

void SolutionNode::AddChild(SolutionNode* child) {
  if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
}

}  // namespace Solutions
