#include "game/solutions/SolutionGraph.h"

#include <algorithm>
#include <deque>

#include "engine/core/Log.h"
#include "game/solutions/LevelSolution.h"

using engine::Log;

namespace Solutions {

bool SolutionGraph::FullyContains(const LevelObjectSet& a, const LevelObjectSet& b) {
  if (a.empty() && b.empty()) return true;
  if (a.empty() || b.empty()) return false;
  for (const LevelObject& o : a)
    if (!b.Contains(o)) return false;
  return true;
}

SolutionNode* SolutionGraph::NewNode() {
  nodes_.push_back(std::make_unique<SolutionNode>());
  return nodes_.back().get();
}

SolutionNode* SolutionGraph::FindState(const LevelObjectSet& objects) const {
  // Breadth first with no record of visits: a node reachable along several
  // paths is examined once per path, within the bound.
  std::deque<SolutionNode*> queue{root};
  int examined = 0;
  while (!queue.empty() && examined < kSearchBound) {
    SolutionNode* n = queue.front();
    queue.pop_front();
    if (FullOverlap(n->objects, objects)) return n;
    for (SolutionNode* c : n->children) queue.push_back(c);
    ++examined;
  }
  return nullptr;
}

void SolutionGraph::Initialize(const LevelSolution& levelSolution) {
  nodes_.clear();
  root = NewNode();
  LevelObjectSet targets;
  for (const LevelRun& run : levelSolution.runs)
    for (const auto& move : run.moves) targets.Add(move.target);
  root->objects = targets;

  for (const LevelRun& run : levelSolution.runs) {
    SolutionNode* current = root;
    for (const auto& move : run.moves) {
      LevelObjectSet next = current->objects;
      if (!next.Remove(move.target)) {
        Log::Info("---");
        Log::Error("No target " + move.target.nameText() + " in the current state. Current state:");
        for (const LevelObject& o : current->objects)
          Log::Error("-- name: " + o.nameText() + ", hash: " + o.hashText());
        continue;
      }
      SolutionNode* match = FindState(next);
      if (!match) {
        match = NewNode();
        match->objects = std::move(next);
      }
      current->AddChild(match);
      current = match;
    }
  }
}

}  // namespace Solutions
