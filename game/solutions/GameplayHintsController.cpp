#include "game/solutions/GameplayHintsController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/core/Tweens.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/core/GameEvents.h"
#include "game/core/Utils.h"
#include "game/devtools/OrbitSnap.h"
#include "game/solutions/LevelSolution.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;
using Solutions::SolutionGraph;
using Solutions::SolutionNode;

QUINDLE_REGISTER_COMPONENT(GameplayHintsController)

void GameplayHintsController::VisitFields(FieldVisitor& v) { v.Field("solution", solution); }

namespace {
ThreadPool& Pool() {
  Runtime* rt = Runtime::Current();
  if (auto* p = rt->Service<ThreadPool>()) return *p;
  return *rt->SetService(std::make_unique<ThreadPool>(1));
}
}  // namespace

void GameplayHintsController::Start() {
  // Before anything is removed: the colours the level's surfaces start with.
  _colours.TakeStart();
  GameEvents::OnRemovalTargetRemoveTriggered.Subscribe(this, &GameplayHintsController::HandleTargetRemoved);
  _subscribed = true;
  if (!solution) {
    // A scene from a file of its own (a daily room) keeps its runs beside it:
    // NAME.json and NAME.solution.json.
    const Scene* scene = Runtime::Current()->scenes().activeScene();
    if (scene && !scene->path().empty()) {
      std::filesystem::path beside = scene->path();
      beside.replace_extension(".solution.json");
      std::error_code ec;
      if (std::filesystem::is_regular_file(beside, ec)) {
        solution = LevelSolution::LoadFile(beside.string(), beside.string());
        if (solution) Log::Info("Loaded solution file from " + beside.string());
      }
    }
  }
  if (!solution) {
    std::string path = LevelSolution::ResourcePath(Runtime::Current()->scenes().activeSceneName());
    solution = Resources::Load<LevelSolution>(path);
    if (!solution) {
      Log::Warning("The level will not have hints. Could not find solution file at " + path);
      set_enabled(false);
      return;
    }
    Log::Info("Loaded solution file from " + path);
  }
  if (solution->runs.empty()) {
    Log::Error("The solution file is empty. Scene: " + Runtime::Current()->scenes().activeSceneName());
    set_enabled(false);
    return;
  }
  _handoff = std::make_shared<Handoff>();
  Pool().Submit(
      [sol = std::shared_ptr<const LevelSolution>(solution), slot = _handoff] { InitializeGraph(sol, slot); });
}

void GameplayHintsController::InitializeGraph(const std::shared_ptr<const LevelSolution>& sol,
                                              const std::shared_ptr<Handoff>& slot) {
  std::shared_ptr<SolutionGraph> graph;
  const auto started = std::chrono::steady_clock::now();
  auto left = [&slot] { return slot->abandoned.load(std::memory_order_relaxed); };
  try {
    graph = std::make_shared<SolutionGraph>();
    if (left() || !graph->Initialize(*sol, left)) {
      // Its level is gone and nobody will take it.
      Log::Info("hints: the solution graph of a level already left was dropped");
      graph.reset();
    }
    if constexpr (!ThreadPool::kHasThreads) {
      // Without threads the build runs inside a frame: say what it cost.
      if (graph) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        Log::Info("hints: the solution graph (" + std::to_string(graph->NodeCount()) + " states) took " +
                  std::to_string(std::lround(ms)) + " ms in the frame");
      }
    }
  } catch (const std::exception& e) {
    // The main thread may be waiting for this: it must hear of the end.
    Log::Error(std::string("The solution graph could not be built: ") + e.what());
    graph.reset();
  }
  {
    std::lock_guard lock(slot->mutex);
    slot->graph = std::move(graph);
    slot->done = true;
  }
  slot->built.notify_all();
}

bool GameplayHintsController::HasPendingGraphInternal() const {
  if (!_handoff) return false;
  std::lock_guard lock(_handoff->mutex);
  return _handoff->graph != nullptr;
}

void GameplayHintsController::WaitForGraphInternal() const {
  if (!_handoff) return;
  std::unique_lock lock(_handoff->mutex);
  _handoff->built.wait(lock, [&] { return _handoff->done; });
}

void GameplayHintsController::AcceptGraphInternal() {
  if (!_handoff) return;
  std::shared_ptr<SolutionGraph> g;
  {
    std::unique_lock lock(_handoff->mutex);
    // Under the fixed-step clock (headless runs, tests) the graph is taken
    // at the first call, the first frame's Update, however long the worker
    // needs, so that two runs of one script follow the same path. In real
    // time play the frame never waits for it.
    if (Runtime::Current() && Runtime::Current()->clock().fixedStep)
      _handoff->built.wait(lock, [&] { return _handoff->done; });
    g = std::move(_handoff->graph);
    if (!g && _handoff->done) {
      lock.unlock();
      _handoff.reset();  // the worker failed and said so; nothing to wait for
      return;
    }
  }
  if (!g) return;
  _handoff.reset();
  _graph = std::move(g);
  _current = _graph->root;
  Log::Info("Successfully loaded solution file with " + std::to_string(solution ? solution->runs.size() : 0) +
            " runs.");
}

void GameplayHintsController::Update() { AcceptGraphInternal(); }

void GameplayHintsController::OnDestroy() {
  if (_handoff) {
    _handoff->abandoned = true;
    _handoff.reset();
  }
  if (_subscribed)
    GameEvents::OnRemovalTargetRemoveTriggered.Unsubscribe(this, &GameplayHintsController::HandleTargetRemoved);
}

void GameplayHintsController::HandleTargetRemoved(RemovalTarget* target, ReceiverSet& receivers) {
  if (!target) return;
  // The state is followed for the dead-end verdict whatever the graph does.
  {
    std::vector<std::string> hashes;
    for (const auto& ref : receivers)
      if (Renderer* r = ref.Get()) hashes.push_back(Utils::MakeHashRobust(r->transform()));
    _moves.emplace_back(Utils::MakeHashRobust(target->transform()), std::move(hashes));
    _settledAt = std::max(_settledAt, Time::timeAsDouble() + target->SecondsUntilColoursSettleInternal());
    _verdict.reset();
  }
  if (!enabled()) return;
  AcceptGraphInternal();
  if (!_current) {
    Log::Error("Current solution node is null.");
    return;
  }
  const std::string& h = _moves.back().first;
  for (SolutionNode* child : _current->children)
    if (!child->objects.ContainsHash(h)) {
      _current = child;
      return;
    }
}

namespace {
bool Similar(const SolutionNode* n, const SolutionNode* p) {
  if (n->children.size() != p->children.size()) return false;
  for (const SolutionNode* c : n->children) {
    bool any = false;
    for (const SolutionNode* pc : p->children)
      if (pc->objects.size() == c->objects.size()) any = true;
    if (!any) return false;
  }
  return true;
}

// The scene's targets still to be removed, with their robust hashes.
struct SceneTarget {
  RemovalTarget* target;
  std::string hash;
};
std::vector<SceneTarget> SceneTargets() {
  std::vector<SceneTarget> out;
  for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>())
    if (t->IsActive()) out.push_back({t, Utils::MakeHashRobust(t->transform())});
  return out;
}

bool Matches(const SolutionNode* n, const std::vector<SceneTarget>& scene) {
  std::unordered_set<std::string> hashes;
  for (const SceneTarget& s : scene) hashes.insert(s.hash);
  if (n->objects.size() != hashes.size()) return false;
  for (const LevelObject& o : n->objects)
    if (!hashes.count(o.hashText())) return false;
  return true;
}

// Whether the recorded move from `n` to `child` can still be made: a target
// of the removed object's identity has a receiver group that blends with it.
// A state is known by its targets alone, so a wrong move that recoloured the
// walls can land on a recorded state whose next move is no longer possible.
// A target that cannot tell (no receiver groups, not set up) counts as able.
bool MovePossible(const SolutionNode* n, const SolutionNode* child, const std::vector<SceneTarget>& scene) {
  for (const LevelObject& o : n->objects) {
    if (child->objects.Contains(o)) continue;
    for (const SceneTarget& s : scene)
      if (s.hash == o.hashText() &&
          (!s.target->ownMaterial() || s.target->receiverGroups.empty() || s.target->HasPossibleReceivers()))
        return true;
    return false;
  }
  return false;
}

bool Continues(const SolutionNode* n, const std::vector<SceneTarget>& scene) {
  for (const SolutionNode* c : n->children)
    if (MovePossible(n, c, scene)) return true;
  return false;
}

std::string Describe(const LevelObject& o) { return "\tName: " + o.nameText() + ", hash: " + o.hashText() + "\n"; }
}  // namespace

void GameplayHintsController::ShowHint() {
  AcceptGraphInternal();
  if (!_current || _current->children.empty()) {
    Log::Error("Can't find a valid solution, looking for a similar one.");
    SolutionNode* previous = _current;
    _current = nullptr;
    SolutionNode* found = nullptr;
    if (_graph && previous) {
      std::deque<SolutionNode*> queue{_graph->root};
      while (!queue.empty()) {
        SolutionNode* n = queue.front();
        queue.pop_front();
        if (Similar(n, previous)) {
          found = n;
          break;
        }
        for (SolutionNode* c : n->children) queue.push_back(c);
      }
    }
    if (!found) {
      Log::Error("Can't find a similar solution.");
      return;
    }
    _current = found;
    Log::Info("Found a similar solution.");
    if (found->children.empty()) return;
  }
  SolutionNode* next = _current->children.front();
  std::string entry = "Showing a hint. Current state (" + std::to_string(_current->objects.size()) + " objects):\n";
  for (const LevelObject& o : _current->objects) entry += Describe(o);
  entry += "\nNext state objects (" + std::to_string(next->objects.size()) + " objects):\n";
  for (const LevelObject& o : next->objects) entry += Describe(o);
  Log::Info(entry);
  const LevelObject* hinted = LevelObjectSet::FindRemovedObject(_current->objects, next->objects);
  // Keep a copy: the event's listeners must not see a dangling object if the
  // graph changed under them (it never does, but the copy costs nothing).
  LevelObject copy;
  if (hinted) copy = *hinted;
  Log::Info(std::string("Hint LevelObject is (null? ") + (hinted ? "False" : "True") + ") " +
            (hinted ? "LevelObject" : "") + ", name: " + (hinted ? hinted->nameText() : "") + ".");
  GameEvents::Invoke(GameEvents::OnHintProvided, hinted ? &copy : nullptr);
  if (!hinted) return;

  // The turn after the effect, unless the player moved on meanwhile.
  if (_hintedFrom == _current && _hintedAfterMoves == _moves.size()) ++_hintsInState;
  else _hintsInState = 1;
  _hintedFrom = _current;
  _hintedAfterMoves = _moves.size();
  const bool allTheWay = _hintsInState >= 2;
  Handle<GameplayHintsController> self(this);
  const size_t moves = _moves.size();
  Tweens::DelayedCall(kHintTurnDelay, [self, copy, allTheWay, moves] {
    if (self && self->_moves.size() == moves) self->TurnTowardsHintedView(copy, allTheWay);
  }).SetLink(this);
}

namespace {
// The recorded view of removing `hinted` from the state `from`: the angles of
// that move in a run (winning ones first) whose earlier moves removed exactly
// the targets `from` lacks.
std::optional<std::pair<float, float>> RecordedView(const LevelSolution& solution, const SolutionNode* root,
                                                    const SolutionNode* from, const LevelObject& hinted) {
  if (!root || !from || from->objects.size() > root->objects.size()) return std::nullopt;
  const size_t gone = root->objects.size() - from->objects.size();
  for (int pass = 0; pass < 2; ++pass)
    for (const LevelRun& run : solution.runs) {
      if (run.leadsToWin != (pass == 0) || run.moves.size() <= gone) continue;
      const SolutionTargetRemovalMove& next = run.moves[gone];
      if (next.target.hashText() != hinted.hashText()) continue;
      bool same = true;
      for (size_t i = 0; i < gone && same; ++i) same = !from->objects.ContainsHash(run.moves[i].target.hashText());
      if (same) return std::make_pair(next.inputX, next.inputY);
    }
  return std::nullopt;
}
}  // namespace

void GameplayHintsController::TurnTowardsHintedView(const LevelObject& hinted, bool allTheWay) {
  if (!solution || !_graph) return;
  const auto view = RecordedView(*solution, _graph->root, _current, hinted);
  CameraMouseOrbit* orbit = OrbitSnap::MainOrbit();
  if (!view || !orbit || !orbit->interactable) return;
  const float fromX = orbit->InputX(), fromY = orbit->InputY();
  const float dx = Mathf::DeltaAngle(fromX, view->first), dy = view->second - fromY;
  char line[160];
  if (allTheWay) {
    std::snprintf(line, sizeof line, "Hint turn: all the way to yaw %.1f, pitch %.1f", fromX + dx, fromY + dy);
    Log::Info(line);
    orbit->SetRotation(fromX + dx, fromY + dy);
    return;
  }
  // A stop short of the view, kShortOf degrees around it (the side facing
  // the camera first), from which nothing blends yet; of those, the nearest
  // whose way there is quiet too, else the nearest. Asked of the targets' own
  // check with the camera put at each place for a moment.
  const float gap = std::hypot(dx, dy);
  const std::vector<SceneTarget> targets = SceneTargets();
  auto quiet = [&](float x, float y) {
    OrbitSnap::Apply(*orbit, x, y);
    for (const SceneTarget& s : targets)
      if (s.target->BlendsNowInternal()) return false;
    return true;
  };
  struct Stop {
    float x, y, distance;
  };
  std::vector<Stop> stops;
  const float back = std::atan2(-dy, -dx);
  for (float r : kShortOf) {
    if (r >= gap) continue;
    for (int k = 0; k < 8; ++k) {
      const int step = (k + 1) / 2;  // 0, 1, 1, 2, 2, ...: one step further every other try
      const float a = back + static_cast<float>(step) * (k % 2 ? 1.0f : -1.0f) * kPi / 4;
      float x = fromX + dx + r * std::cos(a), y = fromY + dy + r * std::sin(a);
      if (orbit->clampAngle) y = Mathf::Clamp(y, orbit->yMinLimit, orbit->yMaxLimit);
      if (quiet(x, y)) stops.push_back({x, y, std::hypot(x - fromX, y - fromY)});
    }
  }
  std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.distance < b.distance; });
  std::optional<Stop> stop;
  for (const Stop& s : stops) {
    bool way = true;
    for (int k = 1; k <= 3 && way; ++k)
      way = quiet(fromX + (s.x - fromX) * static_cast<float>(k) / 4, fromY + (s.y - fromY) * static_cast<float>(k) / 4);
    if (way) {
      stop = s;
      break;
    }
  }
  if (!stop && !stops.empty()) stop = stops.front();
  OrbitSnap::Apply(*orbit, fromX, fromY);
  if (!stop) return;
  std::snprintf(line, sizeof line, "Hint turn: to yaw %.1f, pitch %.1f, %.0f degrees short of yaw %.1f, pitch %.1f",
                stop->x, stop->y, std::hypot(fromX + dx - stop->x, fromY + dy - stop->y), fromX + dx, fromY + dy);
  Log::Info(line);
  orbit->SetRotation(stop->x, stop->y);
}

bool GameplayHintsController::RecordedRunContinues() {
  AcceptGraphInternal();
  if (!_graph) return false;
  const auto scene = SceneTargets();
  if (_current && Matches(_current, scene)) return Continues(_current, scene);
  // The followed state has drifted from the scene: look the scene up.
  std::unordered_set<const SolutionNode*> seen;
  std::deque<SolutionNode*> queue{_graph->root};
  while (!queue.empty()) {
    SolutionNode* n = queue.front();
    queue.pop_front();
    if (!n || !seen.insert(n).second) continue;
    if (Matches(n, scene)) {
      if (!Continues(n, scene)) return false;
      _current = n;
      return true;
    }
    for (SolutionNode* c : n->children) queue.push_back(c);
  }
  return false;
}

bool GameplayHintsController::HasWinnableStates() {
  if (!solution) return false;
  if (!_winnable) {
    // The colour each removal gives comes from the targets, which have all
    // had their first frame by the time anything was removed.
    _colours.TakeRemovals();
    _winnable = std::make_unique<WinnableStates>();
    _winnable->Build(*solution, _colours);
  }
  return !_winnable->empty();
}

std::optional<bool> GameplayHintsController::CanStillBeWon() {
  if (_moves.empty() || Time::timeAsDouble() < _settledAt) return std::nullopt;
  if (_verdict) return _verdict;
  if (!HasWinnableStates()) return std::nullopt;
  // With no target left the level is won, whatever the file holds.
  bool left = false;
  for (RemovalTarget* t : Runtime::Current()->scenes().FindObjectsOfType<RemovalTarget>())
    if (t->IsActive()) left = true;
  if (!left) return _verdict = true;
  WinnableStates::State state;
  for (const auto& [target, receivers] : _moves) state.Apply(target, receivers, _colours);
  _verdict = _winnable->Contains(state.Key(_colours));
  return _verdict;
}
