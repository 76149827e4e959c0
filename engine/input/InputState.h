#pragma once
// InputState: the input of one frame, built from raw events.
//
// BeginFrame starts a frame: touches that ended last frame are dropped, the
// others turn Stationary with a zero delta, the per-frame flags (button and
// key went down / up, scroll, pointer motion) are cleared, and then the
// frame's events are applied in order. A finger, a key or the mouse never
// changes twice in one frame: an event that would (an up after a down of the
// same frame, a down after an up) waits, with every later event of the same
// finger, key or mouse, for the next frame. So a press and release that fall
// into one frame show as "down" in that frame and "up" in the next, and no
// tap is lost.
//
// A FocusLost event lets go of everything held at that point in the stream:
// keys and mouse buttons come up, fingers are cancelled, each under the same
// one-change-per-frame rule (so a key pressed in the frame focus went shows
// "down" then "up"). The platform sends no releases for what was held while
// another window had the focus.
//
// Times are seconds on the sampling clock passed to BeginFrame. Positions are
// pixels, origin bottom left. Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/input/InputOptions.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class InputState {
 public:
  static constexpr int kMouseButtons = 7;

  InputOptions options;

  // Starts a frame at `time` and applies `events`; events held back for the
  // next frame stay in `events` (in order), the rest are removed. Screen
  // events are not input state and are dropped here.
  void BeginFrame(double time, std::vector<InputEvent>& events);
  // Forgets everything (fingers, held buttons and keys, tap history).
  void Reset();

  // Touches in the order their fingers went down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Touch `index`; an index out of range gives a default Touch and an error line.
  Touch GetTouch(int index) const;

  // Mouse buttons 0 (left), 1 (right), 2 (middle), ...; out of range: false.
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vector2 mousePosition() const { return mousePosition_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  // Wheel notches this frame (+y: turned away from the user).
  Vector2 mouseScrollDelta() const { return scroll_; }

  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // Any key or mouse button held / went down this frame.
  bool anyKey() const;
  bool anyKeyDown() const;

  // Named axes: "Mouse ScrollWheel" = 0.1 per wheel notch this frame;
  // "Mouse X" / "Mouse Y" = 0.1 per pixel of pointer motion this frame.
  // Another name gives 0 and one warning line per name.
  float GetAxis(std::string_view name) const;

 private:
  struct Finger {
    Touch touch;
    double lastSample = 0;  // time of the latest position sample
    double downTime = 0;
    Vector2 downPosition{0};
    bool fromMouse = false;
  };
  enum class Outcome { Applied, Deferred };
  Outcome Apply(const InputEvent& e);
  // The releases a FocusLost stands for, given the subjects already waiting.
  std::vector<InputEvent> Releases(const std::set<uint64_t>& waiting) const;
  Outcome TouchDown(int id, Vector2 pos, bool fromMouse);
  Outcome TouchMove(int id, Vector2 pos);
  Outcome TouchUp(int id, bool hasPos, Vector2 pos, bool cancel);
  Outcome MouseDown(int button, bool hasPos, Vector2 pos);
  Outcome MouseUp(int button, bool hasPos, Vector2 pos);
  void MoveMouse(Vector2 pos);
  Finger* FindFinger(int id);
  int ActiveRealFingers() const;

  double time_ = 0;
  std::vector<Finger> touches_;
  bool mouseHeld_[kMouseButtons] = {};
  bool mouseDown_[kMouseButtons] = {};
  bool mouseUp_[kMouseButtons] = {};
  Vector2 mousePosition_{0};
  Vector2 mouseDelta_{0};
  Vector2 scroll_{0};
  static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
  bool keyHeld_[kKeys] = {};
  bool keyDown_[kKeys] = {};
  bool keyUp_[kKeys] = {};
  int primaryFinger_ = -1;  // the finger driving mouse button 0 (touchAsMouse)
  bool hasLastTap_ = false;
  double lastTapTime_ = 0;
  Vector2 lastTapPosition_{0};
  int lastTapCount_ = 0;
  mutable std::set<std::string, std::less<>> warnedAxes_;
};

}  // namespace engine
