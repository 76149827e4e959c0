#pragma once
// GameplayHintsController: gives hints from the level's recorded solution.
// On its first frame it loads the solution and builds the solution graph on
// a worker thread; it then follows each removal through the graph and, on
// ShowHint, announces the target that the next recorded state removes.
//
// Threads: InitializeGraph runs once on a pool worker, building a private
// graph. The finished graph and its root are handed to the main thread in one
// step (a locked slot the main thread empties), so the main thread sees no
// graph and no current state, or the whole graph with the root as current.
// Under the fixed-step clock the main thread waits for the worker at its
// first look at the slot (the first frame), so headless runs repeat exactly;
// in real time it looks every frame and never waits.
// A level left before its graph is built abandons the build (OnDestroy): a
// build still queued is dropped unstarted and one under way stops at its next
// run, so the next level's build is never queued behind it.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"
#include "game/solutions/SolutionGraph.h"
#include "game/solutions/WinnableStates.h"

class LevelSolution;
class RemovalTarget;

class GameplayHintsController : public engine::Component {
  QUINDLE_COMPONENT(GameplayHintsController)
 public:
  std::shared_ptr<LevelSolution> solution;

  virtual void HandleTargetRemoved(RemovalTarget* target, ReceiverSet& receivers);
  virtual void ShowHint();
  // Whether a recorded run goes on from the level as it stands: the active
  // targets of the scene form a recorded state with a next state whose
  // removed target can still blend with one of its receiver groups. When
  // the followed state no longer matches the scene (removals made while the
  // graph was built, or a removal no run records), the recorded state that
  // matches it is followed instead. False without a graph.
  bool RecordedRunContinues();
  // Whether the level can still be won from the state the player's removals
  // have made, known exactly from a solution whose winning runs pass through
  // every winnable state (quindle-solve writes them so and --check proves it).
  // Answers once the last removal's colours have settled; none before the
  // first removal, while colours still change, and without winning runs.
  std::optional<bool> CanStillBeWon();
  // Whether the solution has winning runs to answer CanStillBeWon from.
  bool HasWinnableStates();

  // After the hint's effect, the camera turns towards the recorded view of
  // the hinted move: the first hint in a state stops short, where the target
  // does not blend yet, so that the player makes the last turn; the next hint
  // in the same state turns all the way. Each turn logs a "Hint turn: " line.
  static constexpr float kHintTurnDelay = 1.0f;  // seconds (real time): the white closing in
  // How far short of the view the first hint stops (degrees), nearest first.
  static constexpr float kShortOf[] = {20.0f, 35.0f};

  // Read-only views for tools and tests.
  const Solutions::SolutionGraph* graph() const { return _graph.get(); }
  const Solutions::SolutionNode* current() const { return _current; }
  bool HasPendingGraphInternal() const;
  // Takes over a finished graph now, if one is waiting (the frame loop does
  // this every frame; tests may call it).
  void AcceptGraphInternal();
  // Blocks until the worker has finished the graph being built (or failed),
  // without taking it; returns at once when none is being built. For tests.
  void WaitForGraphInternal() const;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Handoff {
    std::mutex mutex;
    std::condition_variable built;
    std::shared_ptr<Solutions::SolutionGraph> graph;
    bool done = false;  // the worker has finished, with a graph or without
    // Set by the main thread when the level goes; read by the worker.
    std::atomic<bool> abandoned{false};
  };
  static void InitializeGraph(const std::shared_ptr<const LevelSolution>& solution,
                              const std::shared_ptr<Handoff>& slot);

  std::shared_ptr<Solutions::SolutionGraph> _graph;
  Solutions::SolutionNode* _current = nullptr;
  std::shared_ptr<Handoff> _handoff;
  bool _subscribed = false;

  // The player's removals (target hash, receiver hashes), in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> _moves;
  double _settledAt = 0;         // game time when the last removal's colours have landed
  std::optional<bool> _verdict;  // for the moves as they stand, once settled
  // The hint turn: the move the last hint named, and how many hints in a row
  // named it in the same state.
  void TurnTowardsHintedView(const LevelObject& hinted, bool allTheWay);
  const Solutions::SolutionNode* _hintedFrom = nullptr;
  size_t _hintedAfterMoves = 0;
  int _hintsInState = 0;
  std::unique_ptr<WinnableStates> _winnable;  // made at the first question
  WinnableStates::Colours _colours;           // surfaces' on the first frame, targets' at the first question
};
