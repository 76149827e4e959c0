/*
 * Searches the states a level can reach and turns them into a report. Solve forks the workers,
 * loads this process's own world, then takes states off a stack, has them expanded in-process or
 * over pipes, and merges the edges into one table through Integrate. A child whose key is already
 * known is linked instead of added, so the table is a graph. Between merges Outside may end the
 * search early, and then only the figures are reported; otherwise Graph and the run builders
 * follow. State ids are positions in the table, with the start at 0, so entries must not be moved
 * or erased.
 */
#include "tools/solve/LevelSolver.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <unordered_map>

#include "engine/core/Log.h"

using namespace engine;

namespace {

// Seconds on a clock that does not jump with the system time; only differences between two calls
// mean anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Messages between this process and its workers: a 32-bit length, then that
// many bytes. A request is a state id and its snapshot; an answer is the
// state id, the worker's check and ray counts and the state's edges.
class Writer {
 public:
  std::string bytes;
  // Values go out as raw bytes in host order. Both ends are forked from the same program, so no
  // conversion is needed.
  void U32(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void I64(int64_t v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
  void F32(float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  // Each array is preceded by its element count. Three active flags and six colour floats take 4 +
  // 3 + 4 + 24 = 35 bytes.
  void Snap(const SolverWorld::Snapshot& s) {
    U32(static_cast<uint32_t>(s.active.size()));
    bytes.append(reinterpret_cast<const char*>(s.active.data()), s.active.size());
    U32(static_cast<uint32_t>(s.colors.size()));
    bytes.append(reinterpret_cast<const char*>(s.colors.data()), s.colors.size() * sizeof(float));
  }
};

// Reads back what Writer wrote, in the same order. A read past the end yields zeros and clears ok
// for good, so callers can decode a whole message and test ok once afterwards.
class Reader {
 public:
  explicit Reader(const std::string& b) : bytes(b) {}
  // A reference, not a copy: the message string must outlive the reader and stay unchanged while
  // it is read.
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;
  void Take(void* out, size_t n) {
    if (at + n > bytes.size()) {
      ok = false;
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, bytes.data() + at, n);
    at += n;
  }
  uint32_t U32() {
    uint32_t v;
    Take(&v, 4);
    return v;
  }
  int64_t I64() {
    int64_t v;
    Take(&v, 8);
    return v;
  }
  float F32() {
    float v;
    Take(&v, 4);
    return v;
  }
  SolverWorld::Snapshot Snap() {
    SolverWorld::Snapshot s;
    // The count is capped at the message length, so a damaged one cannot ask for a huge
    // allocation. The Take that follows then runs past the end and clears ok.
    s.active.resize(std::min<size_t>(U32(), bytes.size()));
    Take(s.active.data(), s.active.size());
    s.colors.resize(std::min<size_t>(U32(), bytes.size()));
    Take(s.colors.data(), s.colors.size() * sizeof(float));
    return s;
  }
};

// A pipe may accept only part of the data, so this loops until all of it is written. An
// interrupted call is retried; any other failure gives false, possibly with part of the message
// already sent.
bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w, n -= static_cast<size_t>(w);
  }
  return true;
}

// Blocks until n bytes have arrived. A closed pipe (read returns 0) gives false, even in the
// middle of a message.
bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r, n -= static_cast<size_t>(r);
  }
  return true;
}

// An empty message is just four zero bytes. StopWorkers uses it as the order to quit.
bool Send(int fd, const std::string& msg) {
  uint32_t n = static_cast<uint32_t>(msg.size());
  return WriteAll(fd, reinterpret_cast<const char*>(&n), 4) && WriteAll(fd, msg.data(), msg.size());
}

// True with an empty msg means a zero length was received; false means the pipe closed or failed.
// WorkerMain leaves its loop on either.
bool Receive(int fd, std::string& msg) {
  uint32_t n = 0;
  if (!ReadAll(fd, reinterpret_cast<char*>(&n), 4)) return false;
  msg.resize(n);
  return ReadAll(fd, msg.data(), n);
}

// The field order here must match ReadEdges exactly, as the bytes carry no tags. Signed indices
// pass through uint32_t and are cast back on the other side.
void WriteEdges(Writer& w, const std::vector<SolverWorld::Edge>& edges) {
  w.U32(static_cast<uint32_t>(edges.size()));
  for (const auto& e : edges) {
    w.F32(e.yaw);
    w.F32(e.pitch);
    w.U32(static_cast<uint32_t>(e.removals.size()));
    for (const auto& r : e.removals) {
      w.U32(static_cast<uint32_t>(r.target));
      w.U32(static_cast<uint32_t>(r.receivers.size()));
      for (int x : r.receivers) w.U32(static_cast<uint32_t>(x));
    }
    w.Snap(e.child);
  }
}

// Each loop also tests r.ok, so a damaged count stops at the end of the message. The last edge may
// then be partly zeros: callers must check r.ok before using the result.
std::vector<SolverWorld::Edge> ReadEdges(Reader& r) {
  std::vector<SolverWorld::Edge> edges;
  uint32_t n = r.U32();
  for (uint32_t i = 0; i < n && r.ok; ++i) {
    SolverWorld::Edge e;
    e.yaw = r.F32();
    e.pitch = r.F32();
    uint32_t m = r.U32();
    for (uint32_t k = 0; k < m && r.ok; ++k) {
      SolverWorld::Removal rem;
      rem.target = static_cast<int>(r.U32());
      uint32_t c = r.U32();
      for (uint32_t j = 0; j < c && r.ok; ++j) rem.receivers.push_back(static_cast<int>(r.U32()));
      e.removals.push_back(std::move(rem));
    }
    e.child = r.Snap();
    edges.push_back(std::move(e));
  }
  return edges;
}

}  // namespace

// The options have been moved from by now, so the name is taken from _o.
LevelSolver::LevelSolver(SolverOptions options) : _o(std::move(options)) { _sceneName = SolverSceneName(_o); }

LevelSolver::~LevelSolver() {
  StopWorkers();
  _world.reset();
}

// Body of a forked worker: one answer for each request, until an empty message, a closed pipe or a
// failed send. It never returns, so the child cannot run on into the parent's code.
void LevelSolver::WorkerMain(int in, int out) {
  // This process's own world says what the level's loading has to say once.
  Log::SetMinimumLevel(LogLevel::None);
  // Built after the fork, so the world and the services it starts belong to this process alone.
  SolverWorld world;
  std::string error;
  const bool loaded = world.Load(_o, error);
  std::string msg;
  while (Receive(in, msg) && !msg.empty()) {
    Reader r(msg);
    uint32_t id = r.U32();
    SolverWorld::Snapshot s = r.Snap();
    Writer w;
    w.U32(id);
    std::vector<SolverWorld::Edge> edges;
    if (loaded && r.ok) edges = world.Expand(s);
    w.I64(world.checks());
    w.I64(world.rays());
    WriteEdges(w, edges);
    if (!Send(out, w.bytes)) break;
  }
  // _exit neither flushes stdio nor runs exit handlers and static destructors, so the output is
  // flushed by hand first.
  std::fflush(nullptr);
  ::_exit(0);
}

// Gives each worker two pipes, one for requests and one for answers. On failure the workers
// already started stay in _workers, and the caller has to stop them.
bool LevelSolver::StartWorkers(int n) {
  for (int i = 0; i < n; ++i) {
    int down[2], up[2];
    if (::pipe(down) != 0) return false;
    if (::pipe(up) != 0) {
      ::close(down[0]), ::close(down[1]);
      return false;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(down[0]), ::close(down[1]), ::close(up[0]), ::close(up[1]);
      return false;
    }
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      // The child inherits the parent's ends of the earlier workers' pipes. If it kept them, an
      // earlier worker would not see its pipe close when the parent goes away.
      for (const Worker& w : _workers) ::close(w.toChild), ::close(w.fromChild);
      WorkerMain(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    Worker w;
    w.pid = pid;
    w.toChild = down[1];
    w.fromChild = up[0];
    _workers.push_back(w);
  }
  return true;
}

// Two passes: all workers are told to quit before any is waited for, so they wind down side by
// side. A worker still busy finishes its state and ends when it writes to the closed pipe. With no
// workers left this does nothing, so a second call is harmless.
void LevelSolver::StopWorkers() {
  for (Worker& w : _workers) {
    Send(w.toChild, std::string());
    ::close(w.toChild);
    ::close(w.fromChild);
  }
  for (Worker& w : _workers) {
    int status = 0;
    ::waitpid(w.pid, &status, 0);
  }
  _workers.clear();
}

// Records the outcome of expanding one state: links or adds its children, queues the new ones and
// updates the counts that Outside reads. It needs _world to count the targets left, and leaves it
// in whichever new child was restored last.
void LevelSolver::Integrate(int id, std::vector<SolverWorld::Edge> edges) {
  // The state is looked up by index each time, because push_back below may move the table and
  // break a held reference.
  _states[static_cast<size_t>(id)].explored = true;
  const int views = _states[static_cast<size_t>(id)].views + 1;
  for (SolverWorld::Edge& e : edges) {
    std::string key = SolverWorld::Key(e.child);
    // Different orders can end in the same state: if removing A then B gives the same key as B
    // then A, both ways share one id and its subtree is explored once.
    auto it = _index.find(key);
    int child;
    if (it != _index.end()) {
      child = it->second;
    } else if (static_cast<int>(_states.size()) >= _o.maxStates) {
      // The table is full: an edge to a new state is dropped, while edges to known states are
      // still linked.
      _truncated = true;
      continue;
    } else {
      child = static_cast<int>(_states.size());
      State s;
      _world->Restore(e.child);
      s.remaining = _world->RemainingTargets();
      s.snap = std::move(e.child);
      s.views = views;
      _states.push_back(std::move(s));
      _index.emplace(std::move(key), child);
      // A won state has nothing to expand, so it counts as explored at once and never reaches a
      // worker.
      if (_states.back().remaining > 0) _todo.push_back(child);
      else _states.back().explored = true;
    }
    State& c = _states[static_cast<size_t>(child)];
    // A child first found at 4 views and now reached from a state at 1 view drops to 2.
    c.views = std::min(c.views, views);
    if (c.remaining == 0) _fewestViewsToWin = std::min(_fewestViewsToWin, c.views);
    _states[static_cast<size_t>(id)].edges.push_back({e.yaw, e.pitch, std::move(e.removals), id, child});
  }
  const State& s = _states[static_cast<size_t>(id)];
  if (s.edges.empty() && s.remaining > 0) ++_deadEnds;
}

// Tests the limits from cheapest to dearest and stores the first reason found. The reason is not
// cleared, so once true the answer stays true.
bool LevelSolver::Outside() {
  const SolverOptions::Limits& l = _o.limits;
  // The count only rises, so passing the limit is final.
  if (_deadEnds > l.maxDeadEnds) {
    _outside = std::to_string(_deadEnds) + (_deadEnds == 1 ? " dead end" : " dead ends");
  } else if (_fewestViewsToWin < l.minViews) {
    _outside = "a win in " + std::to_string(_fewestViewsToWin) + " views";
  } else if (l.minRandomWin > 0 || l.maxRandomWin < 1) {
    // The chance that random play wins, with every state not yet explored
    // taken as lost (the least it can come to) and as won (the most). The
    // edges of an explored state are final, so the chance lies between. A
    // pass over the graph costs far less than the state just explored.
    const size_t n = _states.size();
    std::vector<double> least(n, 0), most(n, 0);
    // Children come before parents, so a child's bounds are ready when its parents add them up.
    for (int id : ChildrenFirst()) {
      const State& s = _states[static_cast<size_t>(id)];
      const size_t i = static_cast<size_t>(id);
      if (s.remaining == 0) {
        least[i] = most[i] = 1;
        continue;
      }
      if (!s.explored) {
        most[i] = 1;
        continue;
      }
      // Random play chooses between distinct next states, not views: edges to 5, 5 and 7 give two
      // children with a chance of one half each.
      std::vector<int> children;
      for (const Edge& e : s.edges)
        if (std::find(children.begin(), children.end(), e.child) == children.end()) children.push_back(e.child);
      for (int c : children) {
        // With four children, one won, one a dead end and two unexplored, least is 0.25 and most
        // is 0.75.
        least[i] += least[static_cast<size_t>(c)] / static_cast<double>(children.size());
        most[i] += most[static_cast<size_t>(c)] / static_cast<double>(children.size());
      }
    }
    // A margin far above the rounding of the sums: only a figure surely
    // outside ends the search.
    constexpr double kMargin = 1e-7;
    char buf[64];
    if (most[0] < l.minRandomWin - kMargin) {
      std::snprintf(buf, sizeof buf, "random play wins at most %.0f%%", most[0] * 100);
      _outside = buf;
    } else if (least[0] > l.maxRandomWin + kMargin) {
      std::snprintf(buf, sizeof buf, "random play wins at least %.0f%%", least[0] * 100);
      _outside = buf;
    }
  }
  return !_outside.empty();
}

// Reports at most once in 0.2 seconds unless forced, which also spares the count over all states.
void LevelSolver::Progress(bool force) {
  if (!_o.progress) return;
  double now = Now();
  if (!force && now - _lastProgress < 0.2) return;
  _lastProgress = now;
  int explored = 0;
  for (const State& s : _states)
    if (s.explored) ++explored;
  _o.progress("solve: " + std::to_string(explored) + " states explored, " + std::to_string(_states.size()) + " found");
}

SolverReport LevelSolver::Solve() {
  const double t0 = Now();
  SolverReport report;
  // Workers first, before this process starts any engine service.
  const int workers = std::max(1, _o.workers);
  // If a pipe or fork fails, the workers already running are stopped. _workers is then empty, and
  // the search below falls back to this process.
  if (workers > 1 && !StartWorkers(workers)) StopWorkers();

  LogLevel saved = Log::MinimumLevel();
  _world = std::make_unique<SolverWorld>();
  if (!_world->Load(_o, report.error)) {
    StopWorkers();
    return report;
  }
  // The start-up lines of the level are the game's; keep only errors from here.
  if (saved < LogLevel::Error) Log::SetMinimumLevel(LogLevel::Error);
  report.loaded = true;
  report.colours.TakeStart();
  report.targets = _world->targetCount();
  report.goneAtStart = _world->goneAtStart();
  report.startQuiet = _world->startQuiet();
  report.startYaw = _world->startYaw(), report.startPitch = _world->startPitch();
  report.quietYaw = _world->quietYaw(), report.quietPitch = _world->quietPitch();
  // The caller wants quiet starts only: the report returns as loaded, with the start's data but no
  // search figures.
  if (_o.stopWhenLoud && !report.startQuiet) {
    Log::SetMinimumLevel(saved);
    StopWorkers();
    return report;
  }

  // The start must get id 0, as Outside and Figures read the level's totals from index 0.
  State root;
  root.snap = _world->Save();
  root.remaining = _world->RemainingTargets();
  _states.push_back(std::move(root));
  _index.emplace(SolverWorld::Key(_states[0].snap), 0);
  _todo.push_back(0);

  if (_workers.empty()) {
    // _todo is used as a stack, so the search goes deep first. Wins and dead ends tend to turn up
    // early, which lets Outside stop sooner.
    while (!_todo.empty()) {
      int id = _todo.back();
      _todo.pop_back();
      Integrate(id, _world->Expand(_states[static_cast<size_t>(id)].snap));
      Progress();
      if (Outside()) break;
    }
    report.checks = _world->checks();
    report.rays = _world->rays();
  } else {
    bool failed = false;
    for (;;) {
      // A worker gets a new state only when idle, with no more than one request in flight. Neither
      // side can then block on a full pipe while the other does the same.
      for (Worker& w : _workers)
        if (w.busyWith < 0 && !_todo.empty()) {
          int id = _todo.back();
          _todo.pop_back();
          Writer msg;
          msg.U32(static_cast<uint32_t>(id));
          msg.Snap(_states[static_cast<size_t>(id)].snap);
          if (!Send(w.toChild, msg.bytes)) failed = true;
          w.busyWith = id;
        }
      std::vector<pollfd> fds;
      // Runs parallel to fds: entry i is the worker behind descriptor i. The pointers hold because
      // _workers does not change inside this loop.
      std::vector<Worker*> busy;
      for (Worker& w : _workers)
        if (w.busyWith >= 0) fds.push_back({w.fromChild, POLLIN, 0}), busy.push_back(&w);
      // Idle workers have just taken what was queued, so nobody busy means that the queue is empty
      // and no answer can add to it: the search is done.
      if (fds.empty() || failed) break;
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (size_t i = 0; i < fds.size(); ++i) {
        // A hang-up is let through as well, so that Receive fails on it and the dead worker is
        // noticed.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::string msg;
        if (!Receive(fds[i].fd, msg)) {
          failed = true;
          continue;
        }
        Reader r(msg);
        int id = static_cast<int>(r.U32());
        // Overwritten, not added: the worker sends its world's running counters, and the last
        // values are summed once at the end.
        busy[i]->checks = r.I64();
        busy[i]->rays = r.I64();
        std::vector<SolverWorld::Edge> edges = ReadEdges(r);
        busy[i]->busyWith = -1;
        if (!r.ok || id < 0 || id >= static_cast<int>(_states.size())) {
          failed = true;
          continue;
        }
        Integrate(id, std::move(edges));
      }
      Progress();
      if (Outside()) break;
    }
    for (const Worker& w : _workers) report.checks += w.checks, report.rays += w.rays;
    StopWorkers();
    if (failed) {
      report.loaded = false;
      report.error = "a worker process stopped answering";
      Log::SetMinimumLevel(saved);
      return report;
    }
  }
  // Forced, so the last message shows the final counts whatever the time since the one before.
  Progress(true);
  report.truncated = _truncated;
  Figures(report);
  if (!_outside.empty()) {
    // Out of the limits: no graph, no runs; the figures are the part's.
    report.outside = _outside;
    Log::SetMinimumLevel(saved);
    report.seconds = Now() - t0;
    return report;
  }
  report.graph = Graph();
  report.colours.TakeRemovals();
  report.observerLost.assign(_states.size(), 0);
  // Tries the observer in explored states with targets left. The start and the states not asked
  // keep 0.
  for (size_t i = 1; i < _states.size(); ++i)
    if (_states[i].explored && _states[i].remaining > 0) {
      _world->Restore(_states[i].snap);
      report.observerLost[i] = _world->FailObserverSaysLost();
    }
  // A level that cannot be won ships the ways into its dead ends, marked as
  // not winning, to show its designer where it gets stuck.
  report.deadEndRuns = LosingRuns(report.graph, _o.maxRuns);
  report.runs = report.solvable ? CoveringRuns(report.graph, _o.maxRuns) : report.deadEndRuns;
  Log::SetMinimumLevel(saved);
  report.seconds = Now() - t0;
  return report;
}

std::vector<int> LevelSolver::ChildrenFirst() const {
  // Edges always remove at least one target, so walking the states by the
  // number of targets left, fewest first, visits every child before its
  // parents.
  std::vector<int> order(_states.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // States 0, 1 and 2 with 3, 1 and 2 targets left give the order 1, 2, 0. Ties keep id order, and
  // states with equal counts cannot be parent and child.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return _states[static_cast<size_t>(a)].remaining < _states[static_cast<size_t>(b)].remaining;
  });
  return order;
}

// Computes the figures in one pass from the ends back to the start, each state summing up its
// distinct children. An unexplored state adds nothing to its parents, so after a cut-off search
// the results cover the explored part only.
void LevelSolver::Figures(SolverReport& report) {
  const size_t n = _states.size();
  const std::vector<int> order = ChildrenFirst();
  // Run counts can outgrow integers, as they multiply along the graph; doubles keep the size but
  // are exact only up to 2^53.
  std::vector<double> wins(n, 0), losses(n, 0), chance(n, 0);
  constexpr int kNone = std::numeric_limits<int>::max();
  std::vector<int> shortest(n, kNone), longest(n, -1);
  long long branchSum = 0;
  int branchStates = 0;
  for (int id : order) {
    const State& s = _states[static_cast<size_t>(id)];
    const size_t i = static_cast<size_t>(id);
    // Depth counts targets gone, not views: with 5 targets and 3 left it is 2, and one view that
    // removes two more leads straight to 4.
    const int depth = report.targets - s.remaining;
    if (!s.explored) continue;
    ++report.statesExplored;
    if (report.statesPerDepth.size() <= static_cast<size_t>(depth))
      report.statesPerDepth.resize(static_cast<size_t>(depth) + 1),
          report.edgesPerDepth.resize(static_cast<size_t>(depth) + 1);
    ++report.statesPerDepth[static_cast<size_t>(depth)];
    if (s.remaining == 0) {
      wins[i] = 1, chance[i] = 1, shortest[i] = 0, longest[i] = 0;
      report.solvable = true;
      continue;
    }
    std::vector<int> children;
    for (const Edge& e : s.edges)
      if (std::find(children.begin(), children.end(), e.child) == children.end()) children.push_back(e.child);
    report.edgesPerDepth[static_cast<size_t>(depth)] += static_cast<int>(children.size());
    if (children.empty()) {
      ++report.deadEnds;
      losses[i] = 1;
      if (report.firstDeadEndDepth < 0 || depth < report.firstDeadEndDepth) report.firstDeadEndDepth = depth;
      continue;
    }
    branchSum += static_cast<long long>(children.size());
    ++branchStates;
    report.maxBranching = std::max(report.maxBranching, static_cast<int>(children.size()));
    // Children with 2 and 3 winning runs give 5. Chances are averaged: 1 and 0.5 give 0.75.
    for (int c : children) {
      const size_t k = static_cast<size_t>(c);
      wins[i] += wins[k];
      losses[i] += losses[k];
      chance[i] += chance[k] / static_cast<double>(children.size());
      // The test also keeps kNone + 1 from overflowing.
      if (shortest[k] != kNone) shortest[i] = std::min(shortest[i], shortest[k] + 1);
      if (longest[k] >= 0) longest[i] = std::max(longest[i], longest[k] + 1);
    }
  }
  report.winningRuns = wins[0];
  report.losingRuns = losses[0];
  report.randomWinChance = chance[0];
  // 0 stands for no win found, and also for a level already won at its start; solvable tells them
  // apart.
  report.shortestWin = shortest[0] == kNone ? 0 : shortest[0];
  report.longestWin = std::max(0, longest[0]);
  // The average is taken over explored states that have at least one child, leaving out wins and
  // dead ends.
  report.branching = branchStates ? static_cast<double>(branchSum) / branchStates : 0;
}

// Copies the table into the form the run builders take, with node numbers equal to state ids.
// Unlike in Figures, parallel edges to one child are all kept, since their moves may differ.
// _world must still be loaded for MoveOf.
CoverGraph LevelSolver::Graph() {
  CoverGraph g;
  g.nodes.resize(_states.size());
  for (size_t i = 0; i < _states.size(); ++i) {
    const State& s = _states[i];
    g.nodes[i].won = s.remaining == 0;
    g.nodes[i].explored = s.explored;
    for (const Edge& e : s.edges) {
      CoverGraph::Edge ce;
      ce.child = e.child;
      for (const auto& r : e.removals) ce.moves.push_back(_world->MoveOf(r, e.yaw, e.pitch));
      g.nodes[i].edges.push_back(std::move(ce));
    }
  }
  return g;
}
