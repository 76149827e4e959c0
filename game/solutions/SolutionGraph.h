#pragma once
// SolutionGraph: the recorded runs of a level merged into one acyclic graph
// of level states. Runs with a common start follow one path until they part;
// runs that take out the same set of targets in a different order come
// together again at that state.
//
// Built once (Initialize) and then only read. Initialize may run on a worker
// thread: it touches only the solution, which nobody changes meanwhile, and
// the new graph, which nobody reads before the build ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/solutions/SolutionNode.h"

class LevelSolution;

namespace Solutions {

class SolutionGraph {
 public:
  SolutionNode* root = nullptr;

  // Builds the graph from the runs. `stop`, when given, is asked before each
  // run (from the building thread): true abandons the build, leaving a graph
  // of the runs before it, and Initialize returns false.
  bool Initialize(const LevelSolution& levelSolution, const std::function<bool()>& stop = {});
  size_t NodeCount() const { return nodes_.size(); }

  // Both empty: true; one empty: false; else every member of a is in b.
  static bool FullyContains(const LevelObjectSet& a, const LevelObjectSet& b);
  static bool FullOverlap(const LevelObjectSet& a, const LevelObjectSet& b) {
    return FullyContains(a, b) && FullyContains(b, a);
  }
  static std::string GetFilePath(const std::string& sceneName) {
    return "Assets/Resources/SolutionGraphs/" + sceneName + ".asset";
  }
  // How many nodes the search for an existing state examines at most.
  static constexpr int kSearchBound = 40000;
  // A hash of the member set that does not depend on the members' order, so
  // that equal states (FullOverlap) always hash alike.
  static std::uint64_t StateHash(const LevelObjectSet& objects);

 private:
  SolutionNode* NewNode(LevelObjectSet objects);
  SolutionNode* FindState(const LevelObjectSet& objects) const;
  std::vector<std::unique_ptr<SolutionNode>> nodes_;
  // State hash -> the nodes with that hash, oldest first. Finding a state is
  // then one bucket of full comparisons instead of a walk of the graph.
  std::unordered_map<std::uint64_t, std::vector<SolutionNode*>> byState_;
};

// Holds the graph of a solution for inspection.
class SolutionGraphView {
 public:
  explicit SolutionGraphView(const LevelSolution& solution) { graph.Initialize(solution); }
  SolutionGraph graph;
};

}  // namespace Solutions
