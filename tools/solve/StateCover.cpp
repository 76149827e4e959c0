/*
 * Turns an explored state graph into winning runs, losing runs and coverage figures. Values that
 * depend on a node's children (winnable, distance to a win, new states ahead) are computed in one
 * pass over ChildrenFirst, while paths from the start come from the breadth-first FirstWayIn and
 * PathTo. Paths in progress are pointers to the graph's own edges, so the graph must not change
 * meanwhile; RunOf copies the moves out at the end. All of it relies on the graph having no
 * cycles.
 */
#include "tools/solve/StateCover.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "game/solutions/LevelSolution.h"

std::vector<int> CoverGraph::ChildrenFirst() const {
  // Depth-first, a node after all its children; iterative, as a level's
  // graph may be deep enough to matter for the stack.
  std::vector<int> order;
  std::vector<char> state(nodes.size(), 0);  // 0 new, 1 open, 2 done
  // Every node is tried as a root, so nodes that cannot be reached from node 0 get a place in the
  // order too.
  for (size_t start = 0; start < nodes.size(); ++start) {
    if (state[start]) continue;
    std::vector<std::pair<int, size_t>> stack{{static_cast<int>(start), 0}};
    state[start] = 1;
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      const auto& edges = nodes[static_cast<size_t>(n)].edges;
      // The index moves on before the push: push_back may reallocate the stack and leave n and
      // next dangling, so the loop goes round and binds them again.
      if (next < edges.size()) {
        const int c = edges[next++].child;
        if (!state[static_cast<size_t>(c)]) {
          state[static_cast<size_t>(c)] = 1;
          stack.push_back({c, 0});
        }
        continue;
      }
      state[static_cast<size_t>(n)] = 2;
      order.push_back(n);
      stack.pop_back();
    }
  }
  return order;
}

std::vector<char> CoverGraph::Winnable() const {
  std::vector<char> w(nodes.size(), 0);
  for (int n : ChildrenFirst()) {
    const Node& node = nodes[static_cast<size_t>(n)];
    bool any = node.won;
    for (const Edge& e : node.edges) any = any || w[static_cast<size_t>(e.child)];
    // An unexplored node without a known way to a win counts as not winnable, so on a cut-off
    // search a 0 here proves nothing.
    w[static_cast<size_t>(n)] = any;
  }
  return w;
}

namespace {

LevelRun RunOf(const std::vector<const CoverGraph::Edge*>& path, bool wins) {
  LevelRun run;
  run.leadsToWin = wins;
  for (const CoverGraph::Edge* e : path) run.moves.insert(run.moves.end(), e->moves.begin(), e->moves.end());
  return run;
}

// Breadth first from the start through the nodes `allowed` lets in: the
// edge each node was first reached by.
template <class Allowed>
std::vector<const CoverGraph::Edge*> FirstWayIn(const CoverGraph& g, Allowed allowed, std::vector<int>& order,
                                                std::vector<int>& parent) {
  // Null both for the start and for a node not reached; PathTo stops at the first null, so either
  // gives an empty path.
  std::vector<const CoverGraph::Edge*> via(g.nodes.size(), nullptr);
  parent.assign(g.nodes.size(), -1);
  std::vector<char> seen(g.nodes.size(), 0);
  // The order doubles as the queue. Node 0 is put in unconditionally, so callers must return early
  // on an empty graph.
  order.assign(1, 0);
  seen[0] = 1;
  for (size_t q = 0; q < order.size(); ++q)
    for (const CoverGraph::Edge& e : g.nodes[static_cast<size_t>(order[q])].edges) {
      const size_t c = static_cast<size_t>(e.child);
      if (seen[c] || !allowed(e.child)) continue;
      seen[c] = 1;
      via[c] = &e;
      parent[c] = order[q];
      order.push_back(e.child);
    }
  return via;
}

std::vector<const CoverGraph::Edge*> PathTo(int node, const std::vector<const CoverGraph::Edge*>& via,
                                            const std::vector<int>& parent) {
  std::vector<const CoverGraph::Edge*> path;
  for (int n = node; via[static_cast<size_t>(n)]; n = parent[static_cast<size_t>(n)])
    path.push_back(via[static_cast<size_t>(n)]);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

std::vector<LevelRun> CoveringRuns(const CoverGraph& g, size_t maxRuns) {
  std::vector<LevelRun> runs;
  if (g.nodes.empty() || maxRuns == 0) return runs;
  const std::vector<char> winnable = g.Winnable();
  if (!winnable[0]) return runs;
  const std::vector<int> order = g.ChildrenFirst();
  const size_t n = g.nodes.size();
  std::vector<char> covered(n, 0);

  // Follows, from the start, the edge `pick` chooses until a win.
  auto walk = [&](auto pick) {
    // Marks states covered as it goes, which is what lowers the gains of the next greedy round.
    std::vector<const CoverGraph::Edge*> path;
    covered[0] = 1;
    for (int s = 0; !g.nodes[static_cast<size_t>(s)].won;) {
      const CoverGraph::Edge* e = pick(s);
      if (!e) break;  // cannot happen on a winnable node
      path.push_back(e);
      s = e->child;
      covered[static_cast<size_t>(s)] = 1;
    }
    runs.push_back(RunOf(path, true));
  };

  // A shortest win: fewest views.
  constexpr int kNever = std::numeric_limits<int>::max();
  std::vector<int> toWin(n, kNever);
  for (int s : order) {
    const auto& node = g.nodes[static_cast<size_t>(s)];
    if (node.won) toWin[static_cast<size_t>(s)] = 0;
    // The test against kNever also keeps the + 1 from overflowing. With children at 2 and kNever,
    // the node gets 3.
    for (const auto& e : node.edges)
      if (toWin[static_cast<size_t>(e.child)] != kNever)
        toWin[static_cast<size_t>(s)] =
            std::min(toWin[static_cast<size_t>(s)], toWin[static_cast<size_t>(e.child)] + 1);
  }
  // The chosen child is always nearer to a win than s, so the walk ends; on a tie the first edge
  // stays.
  walk([&](int s) -> const CoverGraph::Edge* {
    const CoverGraph::Edge* best = nullptr;
    for (const auto& e : g.nodes[static_cast<size_t>(s)].edges)
      if (toWin[static_cast<size_t>(e.child)] != kNever &&
          (!best || toWin[static_cast<size_t>(e.child)] < toWin[static_cast<size_t>(best->child)]))
        best = &e;
    return best;
  });

  // Then greedily the win through the most states no run passes yet (fewer
  // views on a tie), until none is left. Each round covers at least one.
  std::vector<int> gain(n), views(n);
  std::vector<const CoverGraph::Edge*> next(n);
  while (runs.size() < maxRuns) {
    for (int s : order) {
      const size_t i = static_cast<size_t>(s);
      const auto& node = g.nodes[i];
      // A gain of -1 marks a state that cannot win, apart from 0, which means a win is ahead but
      // passes nothing new.
      gain[i] = -1, views[i] = 0, next[i] = nullptr;
      if (!winnable[i]) continue;
      const int own = covered[i] ? 0 : 1;
      if (node.won) {
        gain[i] = own;
        continue;
      }
      for (const auto& e : node.edges) {
        const size_t c = static_cast<size_t>(e.child);
        if (gain[c] < 0) continue;
        if (!next[i] || gain[c] > gain[static_cast<size_t>(next[i]->child)] ||
            (gain[c] == gain[static_cast<size_t>(next[i]->child)] &&
             views[c] < views[static_cast<size_t>(next[i]->child)]))
          next[i] = &e;
      }
      if (next[i]) {
        // An uncovered state whose best child has gain 2 and 3 views gets gain 3 and 4 views; a
        // covered one keeps gain 2. Without cycles no state is counted twice on a path.
        gain[i] = own + gain[static_cast<size_t>(next[i]->child)];
        views[i] = 1 + views[static_cast<size_t>(next[i]->child)];
      }
    }
    // Zero at the start means no winning path from there meets an uncovered state, so another run
    // would add nothing.
    if (gain[0] <= 0) break;
    walk([&](int s) { return next[static_cast<size_t>(s)]; });
  }
  return runs;
}

std::vector<LevelRun> LosingRuns(const CoverGraph& g, size_t maxRuns) {
  std::vector<LevelRun> runs;
  if (g.nodes.empty()) return runs;
  std::vector<int> order, parent;
  const auto via = FirstWayIn(
      g, [](int) { return true; }, order, parent);
  // Breadth-first order, so when maxRuns cuts the list the dead ends fewest views away are kept.
  for (int s : order) {
    if (runs.size() >= maxRuns) break;
    const auto& node = g.nodes[static_cast<size_t>(s)];
    // An unexplored node may have no edges merely because they are not known yet, so it is no dead
    // end.
    if (s != 0 && node.explored && !node.won && node.edges.empty())
      runs.push_back(RunOf(PathTo(s, via, parent), false));
  }
  return runs;
}

Coverage CheckCoverage(const CoverGraph& g, const LevelSolution& solution, const WinnableStates::Colours& colours) {
  Coverage c;
  if (g.nodes.empty()) return c;
  const std::vector<char> winnable = g.Winnable();
  // Every node's key, by the first way in; every other edge into a node
  // must give the same key.
  std::vector<int> order, parent;
  const auto via = FirstWayIn(
      g, [](int) { return true; }, order, parent);
  std::vector<WinnableStates::State> states(g.nodes.size());
  std::vector<std::string> keys(g.nodes.size());
  std::vector<char> reached(g.nodes.size(), 0);
  // A parent comes before its children in this order, so its state is ready to be copied and moved
  // on.
  for (int s : order) {
    const size_t i = static_cast<size_t>(s);
    if (via[i]) {
      states[i] = states[static_cast<size_t>(parent[i])];
      for (const auto& m : via[i]->moves) states[i].Apply(m, colours);
    }
    keys[i] = states[i].Key(colours);
    reached[i] = 1;
  }
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    if (!reached[i]) continue;
    for (const auto& e : g.nodes[i].edges) {
      WinnableStates::State s = states[i];
      for (const auto& m : e.moves) s.Apply(m, colours);
      // Counts edges, not states: a node with two further ways in that both give another key adds
      // 2.
      if (s.Key(colours) != keys[static_cast<size_t>(e.child)]) ++c.split;
    }
  }
  std::unordered_map<std::string, char> winnableKey;
  for (size_t i = 0; i < g.nodes.size(); ++i)
    if (reached[i] && winnable[i]) winnableKey[keys[i]] = 1;

  WinnableStates onRuns;
  onRuns.Build(solution, colours);
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    if (!reached[i]) continue;
    if (winnable[i]) {
      ++c.winnable;
      if (onRuns.Contains(keys[i])) ++c.covered;
    } else if (g.nodes[i].explored && winnableKey.count(keys[i])) {
      ++c.confused;
    }
  }
  return c;
}
