#pragma once
// Input module: touches, mouse, keys and the scroll wheel, sampled once per
// frame; and the screen's size (Screen.h).
//
// Raw events come from sources (InputSource.h): the window pushes its events
// into a QueuedInputSource, an input script plays through a
// ScriptedInputSource. In the input phase of every frame the InputSystem
// polls its sources at the frame's game time, applies screen events to
// Screen, and builds the frame's InputState (InputState.h) from the rest;
// game code reads that state through the static Input calls (Input.h).
// Start reading at Input.h, then InputState.h.
//
// Depends on the Runtime (frame hook, services, clock). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSource.h"
#include "engine/input/InputState.h"

namespace engine {

class ScriptedInputSource;

class InputSystem {
 public:
  // Installs the input system into `rt` (once; later calls return the one
  // installed) and hooks it into the input phase.
  static InputSystem& Install(Runtime& rt);
  // The current runtime's input system; nullptr when none is installed.
  static InputSystem* Current();

  explicit InputSystem(Runtime& rt);
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  const InputState& state() const { return state_; }
  InputOptions& options() { return state_.options; }
  // Whether the device has a touch screen (the window says; scripts may).
  bool touchSupported = false;

  // Adds a source and polls it at once, so screen events due now take effect
  // before the first frame; its other events join the next sample. A
  // scripted source's device settings (mouseAsTouch, touchSupported) apply.
  void AddSource(std::shared_ptr<InputSource> source);
  void RemoveSource(const InputSource* source);
  // Loads an input script and adds it as a source. Errors are logged (see InputScript.h); the source is returned
  // even then, playing what could be read.
  std::shared_ptr<ScriptedInputSource> AddScript(const std::string& path);

  // Queues one event for the next sample (tests, tools).
  void Push(const InputEvent& e) { pending_.push_back(e); }
  // Forgets the state and every queued event (the sources stay).
  void Reset();

 private:
  // One sample: what the input-phase hook runs each frame.
  void Sample();
  void Collect(InputSource& source, double gameTime);
  Runtime* rt_;
  Runtime::HookId hook_ = 0;
  std::vector<std::shared_ptr<InputSource>> sources_;
  std::vector<InputEvent> pending_;
  InputState state_;
};

}  // namespace engine
