#pragma once
// AutoplayDriver: plays the loaded level by run 0 of its recorded solution.
// For each move it snaps the orbit camera to the move's inputX and inputY
// (OrbitSnap), holds it there every frame, and waits until the move's target
// has been removed (matched by robust hash) and its colours have landed. When a game controller lists the
// level, it follows the controller into the next level (or the tutorial
// before it) and plays that one by its own solution, up to the last level.
//
// A level that opens with a quote is solved first: the camera is held at the
// quote's solving view until it snaps, a tap dismisses it once taps count,
// and the moves start when the room has assembled.
//
// It runs inside the game's frame loop through two frame hooks of the runtime
// it is made with (Input: hold the camera, advance; EndOfFrame: notice scene
// loads). Main thread only. It must not outlive that runtime.
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

class LevelSolution;
class RemovalRecorder;

class AutoplayDriver {
 public:
  struct Options {
    // Solution file of the first level; empty: the level's own resource
    // "LevelSolutions/" + w. Later levels always use their own resource.
    std::string solutionPath;
    // That file already read (the runner reads it at start, so that a bad
    // file is refused before anything plays); when set it is used as is.
    std::shared_ptr<LevelSolution> solution;
    // Seconds of game time a move may take to remove its target.
    float moveTimeout = 10;
    // Seconds after a level's load before the first move: the level start
    // (2.5 s) must have counted the targets.
    float startDelay = 3;
    // Seconds the camera stays on a view after its last removal, so the
    // removal's colours have landed before the next move (a removal with a
    // belt recolours after 0.4 s plus a spread of 2 s), as the solver assumes.
    float settleSeconds = 2.6f;
    // Scenes to complete before stopping; 0: up to the last level.
    int maxLevels = 0;
    // The run of the first level's solution to play; later levels play run 0.
    int firstRun = 0;
  };

  // Exit statuses.
  static constexpr int kCompleted = 0;
  static constexpr int kNoSolution = 1;
  static constexpr int kMoveFailed = 4;
  // Not the driver's own: the runner's when --seconds ends the run first
  // (the run did not show that the solution wins, nor that it fails).
  static constexpr int kStoppedEarly = 5;

  AutoplayDriver(engine::Runtime& rt, Options options);
  ~AutoplayDriver();
  AutoplayDriver(const AutoplayDriver&) = delete;
  AutoplayDriver& operator=(const AutoplayDriver&) = delete;

  bool finished() const { return _finished; }
  // kCompleted, kNoSolution or kMoveFailed once finished.
  int status() const { return _status; }
  // One line saying how it ended ("autoplay: ...").
  const std::string& message() const { return _message; }
  int levelsCompleted() const { return _levelsCompleted; }

 private:
  enum class Phase { Starting, Quote, Playing, AwaitCompletion, AwaitNextLevel, Done };
  void Tick();
  void NoticeLoad();
  void BeginLevel();
  void PlayQuote(float now);
  void Finish(int status, std::string message);

  engine::Runtime& _rt;
  Options _options;
  std::unique_ptr<RemovalRecorder> _recorder;
  std::shared_ptr<LevelSolution> _solution;
  Phase _phase = Phase::Starting;
  std::string _sceneName;
  float _phaseStart = 0;
  size_t _move = 0;
  size_t _run = 0;
  bool _firstLevel = true;
  bool _loadPending = false;
  bool _tapHeld = false;  // a tap on the quote pressed last frame
  bool _finished = false;
  int _status = kCompleted;
  int _levelsCompleted = 0;
  std::string _message;
  engine::Runtime::HookId _inputHook = 0;
  engine::Runtime::HookId _endHook = 0;
};
