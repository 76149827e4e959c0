#include "game/solutions/SolutionGraph.h"

#include <cstdint>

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

std::uint64_t SolutionGraph::StateHash(const LevelObjectSet& objects) {
  // A sum of well-mixed member hashes: commutative, and members are unique.
  // Kept 64-bit on every target: std::hash and size_t are 32-bit in wasm,
  // where a 33-bit shift of them left every state of one size alike.
  std::uint64_t sum = objects.size();
  for (const LevelObject& o : objects) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the member's text
    for (unsigned char c : o.hashText()) h = (h ^ c) * 0x100000001b3ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    sum += h;
  }
  return sum;
}

SolutionNode* SolutionGraph::NewNode(LevelObjectSet objects) {
  nodes_.push_back(std::make_unique<SolutionNode>());
  SolutionNode* n = nodes_.back().get();
  n->objects = std::move(objects);
  byState_[StateHash(n->objects)].push_back(n);
  return n;
}

SolutionNode* SolutionGraph::FindState(const LevelObjectSet& objects) const {
  // Every node is reachable from the root and a state is made only when no
  // node holds it yet, so a bucket holds one node per state (more only on a
  // hash collision) and this finds what a walk of the whole graph would.
  auto it = byState_.find(StateHash(objects));
  if (it == byState_.end()) return nullptr;
  int examined = 0;
  for (SolutionNode* n : it->second) {
    if (examined++ >= kSearchBound) break;
    if (FullOverlap(n->objects, objects)) return n;
  }
  return nullptr;
}

bool SolutionGraph::Initialize(const LevelSolution& levelSolution, const std::function<bool()>& stop) {
  nodes_.clear();
  byState_.clear();
  LevelObjectSet targets;
  for (const LevelRun& run : levelSolution.runs)
    for (const auto& move : run.moves) targets.Add(move.target);
  root = NewNode(std::move(targets));

  for (const LevelRun& run : levelSolution.runs) {
    if (stop && stop()) return false;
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
      if (!match) match = NewNode(std::move(next));
      current->AddChild(match);
      current = match;
    }
  }
  return true;
}

}  // namespace Solutions
