/*
 * Solves a level by playing it in the engine: the camera is held at a view, frames are stepped,
 * and the removals are recorded. Explore works depth first: Search finds views at which a target
 * blends, Apply plays one, StateKey describes the result and FindOrAdd gives it an id. There is no
 * rewinding, so EnsureAt returns to an earlier state by reloading the scene and replaying its path
 * of views. _current holds the id of the state the runtime is in, or -1 after a reload, and must
 * be kept in step with it. Solve tallies the finished table into the report.
 */
#include "tools/solve/ReplaySolver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/quote/Quote.h"
#include "game/core/Utils.h"
#include "game/devtools/FreshWorld.h"
#include "game/devtools/OrbitSnap.h"
#include "game/devtools/RemovalRecorder.h"
#include "game/targets/RemovalTarget.h"
#include "game/ui/TutorialController.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// fmod keeps the sign of its argument, hence the correction: -30 becomes 330, and 750 becomes 30.
float WrapYaw(float y) {
  y = std::fmod(y, 360.0f);
  if (y < 0) y += 360.0f;
  return y;
}

// Signed yaw difference a - b in [-180, 180).
float YawDelta(float a, float b) {
  // The 540 is the half turn that is taken off again plus a full turn to keep fmod's argument
  // positive. For a = 10 and b = 350, -340 + 540 = 200, less 180 gives 20.
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return d;
}

// Order counts: the same moves in another order are not equal.
bool SameMoves(const std::vector<SolutionTargetRemovalMove>& a, const std::vector<SolutionTargetRemovalMove>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SolutionTargetRemovalMove::Equal(a[i], b[i])) return false;
  return true;
}

}  // namespace

ReplaySolver::ReplaySolver(SolverOptions options)
    : _o(std::move(options)), _recorder(std::make_unique<RemovalRecorder>()) {
  _sceneName = SolverSceneName(_o);
}

// The runtime goes first, so the recorder still exists while the scene is torn down.
ReplaySolver::~ReplaySolver() {
  _rt.reset();
  _recorder.reset();
}

// Steps with a fixed time per frame, so game time does not depend on the machine's speed. _frames
// runs on across reloads and ends up in the report.
void ReplaySolver::StepFrames(int frames) {
  const float dt = 1.0f / _o.fps;
  for (int i = 0; i < frames; ++i) _rt->Step(dt);
  _frames += frames;
}

// Starts the level afresh and plays its start-up time. Afterwards the runtime is at the start, but
// _current stays -1 until the caller sets it. False means that the scene could not be loaded.
bool ReplaySolver::Reload() {
  _current = -1;
  // Released before the new one is made; the assignment alone would build the second runtime while
  // the first still lives.
  _rt.reset();
  _rt = FreshWorld::Make(_o.assetsRoot);
  Quote::_SkipNextStart = true;  // play, and so the search, starts after the quote
  std::unique_ptr<Scene> scene =
      _o.sceneFile.empty() ? SceneLoader::LoadByName(_o.sceneName) : SceneLoader::LoadFile(_o.sceneFile);
  if (!scene) return false;
  SceneManagerInternal::SetActiveScene(_rt->scenes(), std::move(scene));
  _holding = false;
  // Sets the held view again in every frame, so that the orbit's own input or motion cannot carry
  // the camera off it. The hook belongs to the runtime, so each reload has to add it anew.
  _rt->AddFrameHook(FramePhase::Input, [this] {
    if (!_holding) return;
    if (CameraMouseOrbit* orbit = OrbitSnap::MainOrbit()) OrbitSnap::Apply(*orbit, _hold.yaw, _hold.pitch);
  });
  StepFrames(static_cast<int>(std::lround(_o.startupSeconds * _o.fps)));
  // Removals during the start-up are not moves of the player.
  _recorder->Clear();
  return true;
}

std::vector<RemovalTarget*> ReplaySolver::RemainingTargets() const {
  std::vector<RemovalTarget*> out;
  for (RemovalTarget* t : _rt->scenes().FindObjectsOfType<RemovalTarget>())
    if (t->enabled() && t->IsActive()) out.push_back(t);
  return out;
}

bool ReplaySolver::Won() const { return RemainingTargets().empty(); }

// Describes the state by the targets left and the background colours. Parts are joined in the
// order in which the scene lists its objects, so two equal states match only if that order is the
// same.
std::string ReplaySolver::StateKey() const {
  std::string key;
  std::vector<RemovalTarget*> all = _rt->scenes().FindObjectsOfType<RemovalTarget>(true);
  for (RemovalTarget* t : all)
    if (t->enabled() && t->IsActive()) key += Utils::MakeHashRobust(t->transform()) + ";";
  key += "|";
  // Background colours: what the targets blend with. Targets, their parts and
  // particles animate on their own and are left out.
  auto partOfTarget = [&](Transform* tr) {
    for (RemovalTarget* t : all) {
      if (tr->IsChildOf(t->transform())) return true;
      if (GameObject* n = t->nextColorReference.Get(); n && tr->IsChildOf(n->transform())) return true;
      for (auto& p : t->flashingParts)
        if (GameObject* g = p.Get(); g && tr->IsChildOf(g->transform())) return true;
    }
    return false;
  };
  for (Renderer* r : _rt->scenes().FindObjectsOfType<Renderer>()) {
    if (r->gameObject()->GetComponent<ParticleSystem>() || partOfTarget(r->transform())) continue;
    auto m = r->sharedMaterial();
    if (!m || !m->HasProperty("_Color")) continue;
    Color c = m->GetColor("_Color");
    char buf[48];
    // Colours are rounded to steps of 1/20, so small differences left by animation do not split a
    // state: 0.50 and 0.52 both give 10.
    std::snprintf(buf, sizeof buf, "%d,%d,%d;", static_cast<int>(std::lround(c.r * 20)),
                  static_cast<int>(std::lround(c.g * 20)), static_cast<int>(std::lround(c.b * 20)));
    key += r->gameObject()->name() + "=" + buf;
  }
  return key;
}

// Holds one view until the removals it sets off have played out, and returns whether there were
// any. The moves stay in _recorder until the next Apply or Reload, so callers must copy them
// before that.
bool ReplaySolver::Apply(const Step& step) {
  CameraMouseOrbit* orbit = OrbitSnap::MainOrbit();
  if (!orbit) return false;
  // The slowest remaining target sets the waiting times; these values are the least allowed.
  float maxCheck = 0.5f, maxDissolve = 1.5f;
  for (RemovalTarget* t : RemainingTargets()) {
    maxCheck = std::max(maxCheck, t->timeBetweenChecks);
    maxDissolve = std::max(maxDissolve, t->_DissolveAnimationDuration);
  }
  // The removal sequence: the flashing parts fade (0.4 s), then the colours
  // spread (at least 1 s, the dissolve plus its extra time when it spreads).
  const float settle = 0.4f + std::max(1.0f, maxDissolve + RemovalTarget::ExtraDissolveAnimationDuration) + 0.25f;
  // One and a half check intervals plus a little, so that each target gets to check at least once:
  // an interval of 0.5 s gives 1 s.
  const float noRemoval = maxCheck * 1.5f + 0.25f;
  _hold = step;
  _holding = true;
  OrbitSnap::Apply(*orbit, step.yaw, step.pitch);
  _recorder->Clear();
  const float start = Time::time();
  // At most 60 seconds of game time, in case removals or checks never come to rest.
  const float cap = start + 60;
  while (Time::time() < cap) {
    StepFrames(1);
    float now = Time::time();
    if (_recorder->moves.empty()) {
      if (now - start > noRemoval) break;
      continue;
    }
    // Each further removal moves lastRemovalTime on, so the wait starts again until a whole settle
    // time passes without one.
    if (now - _recorder->lastRemovalTime < settle) continue;
    // Played out, unless the new colours let another target go from here too.
    bool more = false;
    for (RemovalTarget* t : RemainingTargets())
      if (t->CheckNowInternal().blended) more = true;
    // A target that still blends gets one more check interval to go. If it has not gone by then,
    // waiting longer is given up.
    if (!more || now - _recorder->lastRemovalTime > settle + maxCheck * 1.5f + 0.25f) break;
  }
  // A tutorial moves on to its next stage a moment after one is solved: the
  // next search starts once the camera and that stage have arrived.
  if (auto* tutorial = _rt->scenes().FindObjectOfType<TutorialController>())
    for (int i = 0; i < 600 && tutorial->InStageTransition(); ++i) StepFrames(1);
  _holding = false;
  return !_recorder->moves.empty();
}

// Finds one view for each connected region of views at which a target blends. A coarse grid over
// yaw and pitch finds the regions, a flood fill separates them, and a finer grid locates the
// middle of each. Only the camera moves; no frames are stepped, so the level stays in its state.
std::vector<ReplaySolver::Candidate> ReplaySolver::Search() {
  std::vector<Candidate> out;
  CameraMouseOrbit* orbit = OrbitSnap::MainOrbit();
  if (!orbit) return out;
  std::vector<RemovalTarget*> targets = RemainingTargets();
  // The step is adjusted so that whole columns fill the circle: a yawStep of 7 gives 51 columns of
  // about 7.06 degrees.
  const int nx = std::max(1, static_cast<int>(std::lround(360.0f / _o.yawStep)));
  // Rows include both ends when the step divides the range: 60 degrees in steps of 5 give 13 rows.
  // The small addition keeps rounding from losing the last one.
  const int ny = std::max(1, static_cast<int>(std::floor((_pitchMax - _pitchMin) / _o.pitchStep + 1e-4f)) + 1);
  auto yawOf = [&](int i) { return static_cast<float>(i) * 360.0f / static_cast<float>(nx); };
  auto pitchOf = [&](int j) { return std::min(_pitchMax, _pitchMin + static_cast<float>(j) * _o.pitchStep); };
  std::vector<std::vector<char>> hits(targets.size(), std::vector<char>(static_cast<size_t>(nx * ny), 0));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // The camera is placed once for each grid point and then checked against all targets.
      OrbitSnap::Apply(*orbit, yawOf(i), pitchOf(j));
      for (size_t t = 0; t < targets.size(); ++t)
        if (targets[t]->CheckNowInternal().blended) hits[t][static_cast<size_t>(j) * nx + i] = 1;
    }

  auto test = [&](RemovalTarget* t, float yaw, float pitch) {
    OrbitSnap::Apply(*orbit, WrapYaw(yaw), pitch);
    return t->CheckNowInternal().blended;
  };

  for (size_t t = 0; t < targets.size(); ++t) {
    std::vector<char> seen(hits[t].size(), 0);
    for (int start = 0; start < nx * ny; ++start) {
      if (!hits[t][static_cast<size_t>(start)] || seen[static_cast<size_t>(start)]) continue;
      // One region: 4-neighbours on the grid, the yaw wrapping around.
      std::deque<int> queue{start};
      seen[static_cast<size_t>(start)] = 1;
      const float yaw0 = yawOf(start % nx);
      float yMin = 1e9f, yMax = -1e9f, pMin = 1e9f, pMax = -1e9f;
      while (!queue.empty()) {
        int c = queue.front();
        queue.pop_front();
        int i = c % nx, j = c / nx;
        // Yaw is measured from the region's first cell so that a region across 0 stays in one
        // piece: with yaw0 at 0, a cell at 350 counts as -10, and the bounds are -10 to 0 instead
        // of 0 to 350.
        float uy = yaw0 + YawDelta(yawOf(i), yaw0);
        yMin = std::min(yMin, uy), yMax = std::max(yMax, uy);
        pMin = std::min(pMin, pitchOf(j)), pMax = std::max(pMax, pitchOf(j));
        // Columns wrap around the circle; rows do not, so those off the grid are skipped below.
        const int nbs[4][2] = {{(i + 1) % nx, j}, {(i + nx - 1) % nx, j}, {i, j + 1}, {i, j - 1}};
        for (auto& nb : nbs) {
          if (nb[1] < 0 || nb[1] >= ny) continue;
          int n = nb[1] * nx + nb[0];
          if (hits[t][static_cast<size_t>(n)] && !seen[static_cast<size_t>(n)]) {
            seen[static_cast<size_t>(n)] = 1;
            queue.push_back(n);
          }
        }
      }
      // Refine on a finer grid over the region and a coarse step around it;
      // at most about 2500 probes.
      float y0 = yMin - _o.yawStep, y1 = yMax + _o.yawStep;
      float p0 = std::max(_pitchMin, pMin - _o.pitchStep), p1 = std::min(_pitchMax, pMax + _o.pitchStep);
      // Widened by a step on each side, the region may exceed a full turn; one turn is enough, and
      // more would probe the same views twice.
      if (y1 - y0 > 360) y0 = yaw0 - 180, y1 = yaw0 + 180;
      // The step grows with the area: 100 by 25 degrees gives sqrt(2500 / 2500) = 1 degree.
      // refineStep is the finest it can get.
      float step = std::max(_o.refineStep, std::sqrt((y1 - y0) * (p1 - p0) / 2500.0f));
      double sy = 0, sp = 0;
      std::vector<std::pair<float, float>> fine;
      // The small tolerance keeps the last row and column when the repeated additions round
      // slightly past the bound.
      for (float p = p0; p <= p1 + 1e-3f; p += step)
        for (float y = y0; y <= y1 + 1e-3f; y += step)
          if (test(targets[t], y, p)) {
            fine.emplace_back(y, p);
            sy += y, sp += p;
          }
      // Falls back to the region's first coarse hit when the fine grid misses a very small region.
      float cy = yaw0, cp = pitchOf(start / nx);
      if (!fine.empty()) {
        cy = static_cast<float>(sy / static_cast<double>(fine.size()));
        cp = static_cast<float>(sp / static_cast<double>(fine.size()));
        if (!test(targets[t], cy, cp)) {
          // A region that is not convex: the probe nearest its centre.
          float best = 1e9f;
          std::pair<float, float> pick = fine.front();
          for (auto& f : fine) {
            float d = (f.first - cy) * (f.first - cy) + (f.second - cp) * (f.second - cp);
            if (d < best) best = d, pick = f;
          }
          cy = pick.first, cp = pick.second;
        }
      }
      out.push_back({static_cast<int>(t), WrapYaw(cy), cp});
    }
  }
  return out;
}

// Returns the id of the state with this key, adding it if it is new. The runtime must be in that
// state at the call, because Won reads the live scene. A known state keeps the path and depth it
// was first found with.
int ReplaySolver::FindOrAdd(const std::string& key, std::vector<Step> path, int depth) {
  for (size_t i = 0; i < _states.size(); ++i)
    if (_states[i].key == key) return static_cast<int>(i);
  State s;
  s.key = key;
  s.path = std::move(path);
  s.depth = depth;
  s.win = Won();
  _states.push_back(std::move(s));
  return static_cast<int>(_states.size()) - 1;
}

// Brings the runtime to a state, at no cost if it is already there; otherwise by a reload and a
// replay of every view on its path. It fails if a view removes nothing this time or the key at the
// end differs, and _current then stays -1.
bool ReplaySolver::EnsureAt(int id) {
  if (_current == id) return true;
  if (!Reload()) return false;
  for (const Step& s : _states[static_cast<size_t>(id)].path)
    if (!Apply(s)) return false;
  if (StateKey() != _states[static_cast<size_t>(id)].key) {
    Log::Warning("solve: replaying the way to a state reached another one; the level does not replay the same");
    return false;
  }
  _current = id;
  return true;
}

void ReplaySolver::Progress() {
  if (!_o.progress) return;
  int explored = 0, maxDepth = 0;
  for (const State& s : _states) {
    if (s.explored) ++explored;
    maxDepth = std::max(maxDepth, s.depth);
  }
  _o.progress("solve: " + std::to_string(explored) + " states explored, " + std::to_string(_states.size()) +
              " found, depth " + std::to_string(maxDepth) + ", " + std::to_string(_frames) + " frames");
}

// Explores a state and, by recursion, the new states below it. If the state cannot be reached
// again it returns early: before the search the state stays unexplored, later the remaining
// candidates are dropped.
void ReplaySolver::Explore(int id) {
  if (!EnsureAt(id)) return;
  _states[static_cast<size_t>(id)].explored = true;
  Progress();
  if (_states[static_cast<size_t>(id)].win) return;
  std::vector<Candidate> candidates = Search();
  for (const Candidate& c : candidates) {
    // The candidate before may have changed the level, or the recursion led far away, so the state
    // is restored before each one.
    if (!EnsureAt(id)) return;
    bool removed = Apply({c.yaw, c.pitch});
    if (_o.trace) {
      std::string t = "state " + std::to_string(id) + " candidate yaw " + std::to_string(c.yaw) + " pitch " +
                      std::to_string(c.pitch) + " target " + std::to_string(c.target) + ":";
      for (const auto& m : _recorder->moves) t += " " + m.target.nameText();
      _o.trace(t);
    }
    // Nothing was removed, so _current still holds and the next candidate needs no reload.
    if (!removed) continue;
    // Copied now, as the next Apply or Reload clears the recorder.
    std::vector<SolutionTargetRemovalMove> moves = _recorder->moves;
    std::vector<Step> path = _states[static_cast<size_t>(id)].path;
    path.push_back({c.yaw, c.pitch});
    int depth = _states[static_cast<size_t>(id)].depth + 1;
    size_t before = _states.size();
    int child = FindOrAdd(StateKey(), std::move(path), depth);
    _current = child;
    // Taken only after FindOrAdd, which may move the table. Explore below may move it too, so this
    // reference must not be used after that call.
    auto& edges = _states[static_cast<size_t>(id)].edges;
    bool known = false;
    // Several views may lead to the same child by the same moves; one edge is enough. Different
    // moves to the same child are kept as separate edges.
    for (const Edge& e : edges)
      if (e.child == child && SameMoves(e.moves, moves)) known = true;
    if (!known) edges.push_back({std::move(moves), child});
    // A grown table means that the child is new. Known states are not entered again, which also
    // bounds the recursion.
    if (_states.size() > before) {
      // Past the limit the new state stays in the table with its edge but is not explored, and the
      // report is marked as truncated.
      if (static_cast<int>(_states.size()) > _o.maxStates) {
        _truncated = true;
        continue;
      }
      Explore(child);
    }
  }
}

// Builds the graph, with node numbers equal to state ids, and takes the runs from it.
// report.solvable must be set before, as it decides between winning and dead-end runs.
void ReplaySolver::CollectRuns(SolverReport& report) {
  CoverGraph& g = report.graph;
  g.nodes.resize(_states.size());
  for (size_t i = 0; i < _states.size(); ++i) {
    g.nodes[i].won = _states[i].win;
    // A won state has nothing left to explore, so it counts as explored even if Explore never got
    // to it.
    g.nodes[i].explored = _states[i].explored || _states[i].win;
    for (const Edge& e : _states[i].edges) g.nodes[i].edges.push_back({e.child, e.moves});
  }
  report.colours.TakeRemovals();
  report.deadEndRuns = LosingRuns(g, _o.maxRuns);
  report.runs = report.solvable ? CoveringRuns(g, _o.maxRuns) : report.deadEndRuns;
}

// Loads the level, explores it from its start and adds up the figures. Without a scene, an orbit
// camera or an active target it returns early with an error and loaded left unset.
SolverReport ReplaySolver::Solve() {
  auto t0 = std::chrono::steady_clock::now();
  SolverReport report;
  if (!Reload()) {
    report.error = "the scene " + (_o.sceneFile.empty() ? _o.sceneName : _o.sceneFile) + " could not be loaded";
    return report;
  }
  CameraMouseOrbit* orbit = OrbitSnap::MainOrbit();
  if (!orbit) {
    report.error = "the scene has no main camera with a CameraMouseOrbit";
    return report;
  }
  // Without clamping, the pitch range keeps the values it already has.
  if (orbit->clampAngle) _pitchMin = orbit->yMinLimit, _pitchMax = orbit->yMaxLimit;
  report.targets = static_cast<int>(RemainingTargets().size());
  if (report.targets == 0) {
    report.error = "the scene has no active removal target after its start";
    return report;
  }
  report.loaded = true;
  report.colours.TakeStart();
  // Later reloads repeat the start-up lines of the first; keep only errors.
  LogLevel saved = Log::MinimumLevel();
  if (saved < LogLevel::Error) Log::SetMinimumLevel(LogLevel::Error);
  _states.clear();
  FindOrAdd(StateKey(), {}, 0);
  // Reload has just left the runtime at the start, so Explore can begin without loading again.
  _current = 0;
  Explore(0);
  Log::SetMinimumLevel(saved);

  for (const State& s : _states) {
    if (!s.explored) continue;
    ++report.statesExplored;
    if (s.win) report.solvable = true;
    // An explored state that is neither won nor has an edge is a dead end. Unexplored states were
    // skipped above, so they are not mistaken for one.
    if (!s.win && s.edges.empty()) ++report.deadEnds;
    // Depth here is the number of views on the path by which the state was first found, not the
    // number of targets gone.
    size_t d = static_cast<size_t>(s.depth);
    if (report.statesPerDepth.size() <= d) report.statesPerDepth.resize(d + 1), report.edgesPerDepth.resize(d + 1);
    ++report.statesPerDepth[d];
    report.edgesPerDepth[d] += static_cast<int>(s.edges.size());
  }
  report.truncated = _truncated;
  CollectRuns(report);
  report.framesStepped = _frames;
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  _rt.reset();
  return report;
}
