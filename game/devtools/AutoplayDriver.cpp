/*
 * Plays recorded solutions in the running game by turning the orbit camera and pushing mouse
 * events, with no player present. Tick, run in the input phase of each frame, drives a small state
 * machine: wait for the scene to start, solve and dismiss a quote if one shows, play the moves,
 * wait for completion, then wait for the next level. The recorder tells it which targets have gone
 * and whether the level is complete. Most phases measure their delays and timeouts from
 * _phaseStart, so a change of phase must set it as well. Finish ends the run with a status and a
 * message.
 */
#include "game/devtools/AutoplayDriver.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/devtools/OrbitSnap.h"
#include "game/devtools/RemovalRecorder.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"
#include "game/quote/Quote.h"
#include "game/solutions/LevelSolution.h"

using namespace engine;

namespace {
// The scene's quote while it shows (started, not yet gone), or nullptr.
Quote* ShowingQuote(Runtime& rt) {
  for (Quote* q : rt.scenes().FindObjectsOfType<Quote>())
    if (q->enabled() && !q->characterRenderers().empty()) return q;
  return nullptr;
}

// Also formats the view angles in the failed-move message, not just durations.
std::string Seconds(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(s));
  return buf;
}
}  // namespace

AutoplayDriver::AutoplayDriver(Runtime& rt, Options options)
    : _rt(rt), _options(std::move(options)), _recorder(std::make_unique<RemovalRecorder>()) {
  _inputHook = _rt.AddFrameHook(FramePhase::Input, [this] { Tick(); });
  _endHook = _rt.AddFrameHook(FramePhase::EndOfFrame, [this] { NoticeLoad(); });
  _phaseStart = Time::time();
  _sceneName = _rt.scenes().activeSceneName();
}

// Both hooks capture this, so they must be removed before the driver goes.
AutoplayDriver::~AutoplayDriver() {
  _rt.RemoveFrameHook(_inputHook);
  _rt.RemoveFrameHook(_endHook);
}

// Once _finished is set, Tick returns at once, so the first result stands. Callers still have to
// return themselves where more code follows.
void AutoplayDriver::Finish(int status, std::string message) {
  _finished = true;
  _status = status;
  _message = std::move(message);
  _phase = Phase::Done;
  if (status == kCompleted) Log::Info(_message);
  else Log::Error(_message);
}

void AutoplayDriver::NoticeLoad() {
  // The request is latched here because it is no longer pending by the next Tick, when the new
  // scene is already active.
  if (_rt.scenes().HasPendingLoad()) _loadPending = true;
}

void AutoplayDriver::BeginLevel() {
  _sceneName = _rt.scenes().activeSceneName();
  // Removals and completion noted in the previous level must not count for this one, or moves
  // could be passed before they are played.
  _recorder->Clear();
  _move = 0;
  std::string where;
  // The solution path and firstRun apply to the first level only; later levels load the resource
  // named after their scene and play run 0. A solution object given in the options is used only
  // together with a path.
  if (_firstLevel && !_options.solutionPath.empty()) {
    where = _options.solutionPath;
    _solution = _options.solution ? _options.solution
                                  : LevelSolution::LoadFile(_options.solutionPath, _options.solutionPath);
  } else {
    where = "resources/" + LevelSolution::ResourcePath(_sceneName);
    _solution = Resources::Load<LevelSolution>(LevelSolution::ResourcePath(_sceneName));
  }
  _run = _firstLevel ? static_cast<size_t>(std::max(0, _options.firstRun)) : 0;
  _firstLevel = false;
  // Runs count from 0, so playing run 2 needs at least three runs in the solution.
  if (!_solution || _solution->runs.size() <= _run) {
    Finish(kNoSolution, "autoplay: scene " + _sceneName + ": no recorded run " + std::to_string(_run) + " to play (" +
                            where + ")");
    return;
  }
  Log::Info("autoplay: scene " + _sceneName + ": playing run " + std::to_string(_run) + " (" +
            std::to_string(_solution->runs[_run].moves.size()) + " moves) from " + where);
  _phase = Phase::Playing;
  _phaseStart = Time::time();
}

void AutoplayDriver::PlayQuote(float now) {
  InputSystem* input = InputSystem::Current();
  const Vector2 middle(Screen::width() * 0.5f, Screen::height() * 0.5f);
  // The press and its release fall in different frames. The release comes before the quote is
  // looked up, so the button does not stay down when the press has already made the quote go.
  if (_tapHeld && input) {
    input->Push(InputEvent::Mouse(InputEventType::MouseUp, 0, middle));
    _tapHeld = false;
  }
  Quote* q = ShowingQuote(_rt);
  if (!q) {
    // Dismissed and gone: the room has assembled and the targets are counted.
    _phase = Phase::Starting;
    _phaseStart = now;
    return;
  }
  // The 30 s run from the tick that first saw the quote and cover both solving and dismissing it.
  if (now - _phaseStart > 30) {
    Finish(kMoveFailed, "autoplay: scene " + _sceneName + ": the quote was not solved and dismissed within 30 s");
    return;
  }
  if (!q->isQuoteSolved()) {
    // As a player would: the letters appear first.
    if (now - _phaseStart < _options.startDelay) return;
    // Turns the view along the quote's own forward axis: the Euler y angle becomes the orbit's yaw
    // and x its pitch. This repeats each tick until the quote reports itself solved.
    const Vector3 e =
        Rotation::EulerAngles(Rotation::LookRotation(q->transform()->forward(), q->transform()->up()));
    if (CameraMouseOrbit* orbit = OrbitSnap::MainOrbit()) OrbitSnap::Apply(*orbit, e.y, e.x);
  } else if (q->isQuoteRemovalTimeoutReached() && !q->isQuoteReadAndDismissed() && input) {
    input->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, middle));
    _tapHeld = true;
  }
}

void AutoplayDriver::Tick() {
  if (_finished) return;
  const float now = Time::time();
  // The flag is cleared in whatever phase it is seen, but it moves the driver on only from
  // AwaitNextLevel.
  if (_loadPending) {
    // A scene load happened at the end of the last frame: a new level.
    _loadPending = false;
    if (_phase == Phase::AwaitNextLevel) {
      _phase = Phase::Starting;
      _phaseStart = now;
    }
  }
  switch (_phase) {
    case Phase::Starting:
      if (ShowingQuote(_rt)) {
        _phase = Phase::Quote;
        _phaseStart = now;
        return;
      }
      // After a quote, PlayQuote has restarted the clock, so the full start delay passes again
      // before the moves begin.
      if (now - _phaseStart >= _options.startDelay) BeginLevel();
      return;
    case Phase::Quote:
      PlayQuote(now);
      return;
    case Phase::Playing: {
      const auto& moves = _solution->runs[_run].moves;
      // The view stays until the last removal has played out; then the moves
      // whose target is gone already (several can go at one view) are passed.
      if (_recorder->lastRemovalTime >= 0 && now - _recorder->lastRemovalTime < _options.settleSeconds) {
        // Waits only if the current move's own target is gone. When some other target went, the
        // driver keeps steering towards the current move.
        if (_move < moves.size() && _recorder->WasRemoved(moves[_move].target.hashText())) return;
      }
      while (_move < moves.size() && _recorder->WasRemoved(moves[_move].target.hashText())) {
        // One view can clear several moves: if the targets of moves 3 and 4 are both gone, _move
        // goes from 3 to 5. Restarting the clock gives the next move its full timeout.
        ++_move;
        _phaseStart = now;
      }
      if (_move >= moves.size()) {
        _phase = Phase::AwaitCompletion;
        _phaseStart = now;
        return;
      }
      const auto& m = moves[_move];
      // Settling cannot cause a failure here, since the wait above returns before this check.
      if (now - _phaseStart > _options.moveTimeout) {
        Finish(kMoveFailed, "autoplay: scene " + _sceneName + ": move " + std::to_string(_move) + " (target " +
                                m.target.nameText() + ", inputX " + Seconds(m.inputX) + ", inputY " + Seconds(m.inputY) +
                                ") did not remove its target within " + Seconds(_options.moveTimeout) + " s");
        return;
      }
      // The view is applied anew each tick until the target goes. Without an orbit camera nothing
      // turns, and the timeout ends the run.
      if (CameraMouseOrbit* orbit = OrbitSnap::MainOrbit()) OrbitSnap::Apply(*orbit, m.inputX, m.inputY);
      return;
    }
    case Phase::AwaitCompletion: {
      if (!_recorder->levelCompleted) {
        if (now - _phaseStart > _options.moveTimeout)
          Finish(kMoveFailed, "autoplay: scene " + _sceneName + ": every move was played but the level did not complete");
        return;
      }
      ++_levelsCompleted;
      // With a game controller that lists this level before its last entry,
      // the controller opens the next level by itself.
      const auto* levels = GameController::_levels;
      // The last entry of the list does not count: with levels A, B and C, completing B leaves
      // more to play, while C ends the run unless a tutorial entry names it.
      bool more = false;
      if (levels)
        for (size_t i = 0; i + 1 < levels->size(); ++i)
          if ((*levels)[i]._Scene.SceneName() == _sceneName) more = true;
      // A tutorial opens its level when it is done.
      if (const auto* tutorials = GameController::_tutorials)
        for (const TutorialScene& t : *tutorials)
          if (t._Tutorial.SceneName() == _sceneName) more = true;
      // Comes after both searches so that the limit overrides them; a maxLevels of 0 or less means
      // no limit.
      if (_options.maxLevels > 0 && _levelsCompleted >= _options.maxLevels) more = false;
      if (!more) {
        Finish(kCompleted, "autoplay: scene " + _sceneName + " completed (" + std::to_string(_levelsCompleted) +
                               (_levelsCompleted == 1 ? " level)" : " levels)"));
        return;
      }
      _phase = Phase::AwaitNextLevel;
      _phaseStart = now;
      return;
    }
    case Phase::AwaitNextLevel:
      // Completion animation (4 s) and the fade (1.5 s) come first.
      if (now - _phaseStart > 15)
        Finish(kMoveFailed, "autoplay: scene " + _sceneName + " completed but the next level did not open");
      return;
    case Phase::Done:
      return;
  }
}
