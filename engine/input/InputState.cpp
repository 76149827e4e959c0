/*
 * Turns the raw events of a frame into what scripts can ask about touches, mouse and keys.
 * BeginFrame clears the changes of the last frame and feeds the events to Apply in order. A
 * finger, key or button shows at most one press or release per frame: an event that comes too soon
 * is deferred, and later events of the same subject wait behind it in the caller's list for the
 * next frame. The first finger can drive mouse button 0, and the mouse can play finger 0;
 * fromMouse and primaryFinger_ keep the two from feeding each other.
 */
#include "engine/input/InputState.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {

// What an event belongs to, for holding back the rest of a finger's, key's or
// the mouse's events once one of them has to wait. 0: never held back.
uint64_t Subject(const InputEvent& e) {
  // The bits from 40 up hold the kind and the low 32 the finger or key. The cast to uint32_t keeps
  // a negative id from spilling into the kind bits. All mouse events share one subject, so a move
  // cannot overtake a click that waits.
  switch (e.type) {
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel: return (uint64_t{1} << 40) | static_cast<uint32_t>(e.id);
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
    case InputEventType::MouseMove: return uint64_t{2} << 40;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: return (uint64_t{3} << 40) | static_cast<uint32_t>(e.key);
    case InputEventType::Scroll:
    case InputEventType::Screen:
    case InputEventType::FocusLost: return 0;
  }
  return 0;
}

// A lifted finger stays in the list for the rest of its frame so that scripts can see the end, and
// the next BeginFrame removes it. Code that looks for a finger still down has to test this.
bool Gone(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }

}  // namespace

void InputState::Reset() {
  // The options describe the device and not the input so far, so they are carried over the reset.
  InputOptions keep = options;
  *this = InputState();
  options = keep;
}

void InputState::BeginFrame(double time, std::vector<InputEvent>& events) {
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [](const Finger& f) { return Gone(f.touch); }),
                 touches_.end());
  for (Finger& f : touches_) {
    f.touch.phase = TouchPhase::Stationary;
    f.touch.deltaPosition = Vector2(0);
    // Measured from the last change of position, not from the last frame: a finger that last moved
    // at 1.00 reads 0.05 in the frame at 1.05.
    f.touch.deltaTime = static_cast<float>(time - f.lastSample);
  }
  // The down and up flags last one frame. The held flags are left alone, as they change only
  // through events.
  std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
  std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  std::fill(std::begin(keyUp_), std::end(keyUp_), false);
  mouseDelta_ = Vector2(0);
  scroll_ = Vector2(0);
  // Must be set before any event is fed: presses, moves and lifts take their time from here and
  // not from the event.
  time_ = time;

  std::vector<InputEvent> later;
  std::set<uint64_t> waiting;
  auto feed = [&](const InputEvent& e) {
    uint64_t subject = Subject(e);
    // Keeps the order within one subject. For a key's down, up, down in one frame, the first frame
    // shows the down, the second the up and the third the second down.
    if (subject != 0 && waiting.count(subject)) {
      later.push_back(e);
      return;
    }
    if (Apply(e) == Outcome::Deferred) {
      // The subject is not 0 here, because Apply defers only touch, mouse button and key events.
      waiting.insert(subject);
      later.push_back(e);
    }
  };
  for (const InputEvent& e : events) {
    // Screen events change nothing in this state and are not kept for the next frame either.
    if (e.type == InputEventType::Screen) continue;
    if (e.type == InputEventType::FocusLost) {
      // A release for everything held now or waiting to change: a waiting
      // press is followed by its release; a release of what is not held
      // changes nothing.
      for (const InputEvent& release : Releases(waiting)) feed(release);
      continue;
    }
    feed(e);
  }
  // The caller's list now holds only the waiting events. It has to be passed in again next frame
  // with new events added behind them, or presses and releases get lost or change order.
  events.swap(later);
}

// The whole list is built before the caller feeds the first release, so `waiting` may grow while
// those are fed.
std::vector<InputEvent> InputState::Releases(const std::set<uint64_t>& waiting) const {
  std::vector<InputEvent> out;
  // Key 0 is left out because Apply ignores it.
  for (size_t k = 1; k < kKeys; ++k) {
    const InputEvent up = InputEvent::KeyEvent(InputEventType::KeyUp, static_cast<KeyCode>(k));
    if (keyHeld_[k] || waiting.count(Subject(up))) out.push_back(up);
  }
  // Fingers first: one the mouse plays is cancelled, not ended as a tap.
  std::set<int> fingers;
  for (const Finger& f : touches_)
    if (!Gone(f.touch)) fingers.insert(f.touch.fingerId);
  // The kind bits equal to 1 pick out the fingers. The two casts cut the kind off and give the id
  // back, a negative one included.
  for (uint64_t subject : waiting)
    if ((subject >> 40) == 1) fingers.insert(static_cast<int>(static_cast<uint32_t>(subject)));
  for (int id : fingers) {
    InputEvent cancel = InputEvent::TouchAt(InputEventType::TouchCancel, id, {});
    // Without a position the cancel leaves the finger where it was last seen; the empty position
    // would move it to the origin.
    cancel.hasPosition = false;
    out.push_back(cancel);
  }
  // The mouse's shared subject does not tell which button waits, so each button gets a release.
  // Those that are not held by then ignore it.
  const bool mouseWaiting = waiting.count(Subject(InputEvent::Of(InputEventType::MouseUp))) > 0;
  for (int b = 0; b < kMouseButtons; ++b) {
    if (!mouseHeld_[b] && !mouseWaiting) continue;
    InputEvent up = InputEvent::Mouse(InputEventType::MouseUp, b, {});
    up.hasPosition = false;
    out.push_back(up);
  }
  return out;
}

// Deferred means that nothing has changed and that the same event must be offered again next
// frame. The handlers therefore test for it before they touch any state.
InputState::Outcome InputState::Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEventType::TouchDown: return TouchDown(e.id, e.position, false);
    case InputEventType::TouchMove: return TouchMove(e.id, e.position);
    case InputEventType::TouchUp: return TouchUp(e.id, e.hasPosition, e.position, false);
    case InputEventType::TouchCancel: return TouchUp(e.id, e.hasPosition, e.position, true);
    case InputEventType::MouseDown: return MouseDown(e.button, e.hasPosition, e.position);
    case InputEventType::MouseUp: return MouseUp(e.button, e.hasPosition, e.position);
    case InputEventType::MouseMove: {
      MoveMouse(e.position);
      // Finger 0 may also be a real touch, so the mouse moves it only when the mouse put it down.
      Finger* f = FindFinger(0);
      if (options.mouseAsTouch && mouseHeld_[0] && f && f->fromMouse) TouchMove(0, e.position);
      return Outcome::Applied;
    }
    case InputEventType::KeyDown: {
      auto k = static_cast<size_t>(e.key);
      if (k == 0 || k >= kKeys) return Outcome::Applied;
      // A key that changed this frame has to wait, otherwise one frame would show both its press
      // and its release.
      if (keyDown_[k] || keyUp_[k]) return Outcome::Deferred;
      if (!keyHeld_[k]) keyHeld_[k] = keyDown_[k] = true;  // a held key's repeats change nothing
      return Outcome::Applied;
    }
    case InputEventType::KeyUp: {
      auto k = static_cast<size_t>(e.key);
      if (k == 0 || k >= kKeys) return Outcome::Applied;
      if (keyDown_[k]) return Outcome::Deferred;
      if (keyHeld_[k]) {
        keyHeld_[k] = false;
        keyUp_[k] = true;
      }
      return Outcome::Applied;
    }
    case InputEventType::Scroll: scroll_ += e.scroll; return Outcome::Applied;
    case InputEventType::Screen:
    case InputEventType::FocusLost:  // expanded in BeginFrame
      return Outcome::Applied;
  }
  return Outcome::Applied;
}

InputState::Finger* InputState::FindFinger(int id) {
  for (Finger& f : touches_)
    if (f.touch.fingerId == id) return &f;
  return nullptr;
}

int InputState::ActiveRealFingers() const {
  int n = 0;
  for (const Finger& f : touches_)
    if (!f.fromMouse && !Gone(f.touch)) ++n;
  return n;
}

void InputState::MoveMouse(Vector2 pos) {
  // The delta adds up over the frame: moves from 10 to 14 and on to 20 give 10.
  mouseDelta_ += pos - mousePosition_;
  mousePosition_ = pos;
}

InputState::Outcome InputState::TouchDown(int id, Vector2 pos, bool fromMouse) {
  if (Finger* f = FindFinger(id)) {
    if (Gone(f->touch)) return Outcome::Deferred;  // lifted this frame: the new press shows next frame
    return TouchMove(id, pos);                     // a repeated press of a finger that is down
  }
  // Counted before the new finger joins the list, or it would count itself and never be the first.
  bool firstReal = !fromMouse && ActiveRealFingers() == 0;
  Finger f;
  f.touch.fingerId = id;
  f.touch.position = pos;
  f.touch.phase = TouchPhase::Began;
  f.touch.deltaTime = 0;
  // The 1e-9 absorbs rounding in the time difference. With the default options, a press 0.2
  // seconds after a tap and 20 pixels from it gets tapCount 2; at 0.4 seconds it starts again at
  // 1.
  bool repeatTap = hasLastTap_ && time_ - lastTapTime_ <= options.tapInterval + 1e-9 &&
                   glm::length(pos - lastTapPosition_) <= options.tapRadius;
  f.touch.tapCount = repeatTap ? lastTapCount_ + 1 : 1;
  f.lastSample = f.downTime = time_;
  f.downPosition = pos;
  f.fromMouse = fromMouse;
  touches_.push_back(f);

  // The finger takes over button 0 only when the button is idle and did not change this frame.
  // Otherwise it stays a plain touch until it is lifted.
  if (firstReal && options.touchAsMouse && primaryFinger_ < 0 && !mouseHeld_[0] && !mouseDown_[0] && !mouseUp_[0]) {
    primaryFinger_ = id;
    MoveMouse(pos);
    mouseHeld_[0] = mouseDown_[0] = true;
  }
  return Outcome::Applied;
}

InputState::Outcome InputState::TouchMove(int id, Vector2 pos) {
  Finger* f = FindFinger(id);
  if (!f || Gone(f->touch)) return Outcome::Applied;  // no such finger any more
  if (pos == f->touch.position) return Outcome::Applied;
  // A finger that moves in the frame of its press keeps the phase Began and a zero delta, so
  // scripts do not miss the press. Only its position follows.
  if (f->touch.phase != TouchPhase::Began) {
    f->touch.deltaPosition += pos - f->touch.position;
    f->touch.phase = TouchPhase::Moved;
  }
  f->touch.position = pos;
  f->lastSample = time_;
  if (id == primaryFinger_ && !f->fromMouse) MoveMouse(pos);
  return Outcome::Applied;
}

InputState::Outcome InputState::TouchUp(int id, bool hasPos, Vector2 pos, bool cancel) {
  Finger* f = FindFinger(id);
  if (!f || Gone(f->touch)) return Outcome::Applied;
  // A quick tap within one frame is spread over two, so that Began and Ended can both be seen.
  if (f->touch.phase == TouchPhase::Began) return Outcome::Deferred;  // pressed this frame: lift next frame
  if (hasPos && pos != f->touch.position) {
    f->touch.deltaPosition += pos - f->touch.position;
    f->touch.position = pos;
    f->lastSample = time_;
  }
  f->touch.phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;

  // Looks only at the press and the release: 0.2 seconds and 10 pixels apart is a tap by default,
  // whatever path lay between. A long press, a drag or a cancel clears hasLastTap_, so the next
  // press counts from 1.
  bool tap = !cancel && time_ - f->downTime <= options.tapMaxDuration + 1e-9 &&
             glm::length(f->touch.position - f->downPosition) <= options.tapRadius;
  hasLastTap_ = tap;
  if (tap) {
    lastTapTime_ = time_;
    lastTapPosition_ = f->touch.position;
    lastTapCount_ = f->touch.tapCount;
  }

  if (id == primaryFinger_ && !f->fromMouse) {
    primaryFinger_ = -1;
    MoveMouse(f->touch.position);
    // A real mouse release may have let go of the button already; then there is no second up.
    if (mouseHeld_[0]) {
      mouseHeld_[0] = false;
      mouseUp_[0] = true;
    }
  }
  return Outcome::Applied;
}

InputState::Outcome InputState::MouseDown(int button, bool hasPos, Vector2 pos) {
  if (button < 0 || button >= kMouseButtons) return Outcome::Applied;
  if (mouseDown_[button] || mouseUp_[button]) return Outcome::Deferred;
  // Comes before the held test, so a repeated press still moves the pointer.
  if (hasPos) MoveMouse(pos);
  if (mouseHeld_[button]) return Outcome::Applied;
  mouseHeld_[button] = mouseDown_[button] = true;
  // Uses mousePosition_ and not `pos`, since the event may carry no position.
  if (button == 0 && options.mouseAsTouch) TouchDown(0, mousePosition_, true);
  return Outcome::Applied;
}

InputState::Outcome InputState::MouseUp(int button, bool hasPos, Vector2 pos) {
  if (button < 0 || button >= kMouseButtons) return Outcome::Applied;
  if (mouseDown_[button]) return Outcome::Deferred;
  if (hasPos) MoveMouse(pos);
  if (!mouseHeld_[button]) return Outcome::Applied;
  mouseHeld_[button] = false;
  mouseUp_[button] = true;
  if (button == 0) {
    Finger* f = FindFinger(0);
    // Asks who put the finger down and not the option, so the touch still ends if mouseAsTouch was
    // turned off during the press. TouchUp cannot defer here: such a finger begins in the frame
    // that sets mouseDown_[0], and that case has returned above.
    if (f && f->fromMouse) TouchUp(0, true, mousePosition_, false);
  }
  return Outcome::Applied;
}

// ---- queries ----------------------------------------------------------------

Touch InputState::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of range (" + std::to_string(touchCount()) +
               " touches); a default touch is returned");
    return Touch{};
  }
  return touches_[static_cast<size_t>(index)].touch;
}

bool InputState::GetMouseButton(int b) const { return b >= 0 && b < kMouseButtons && mouseHeld_[b]; }
bool InputState::GetMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && mouseDown_[b]; }
bool InputState::GetMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && mouseUp_[b]; }

bool InputState::GetKey(KeyCode key) const {
  // A negative value turns into a huge size_t and fails the range test. Key 0 reads false, because
  // Apply does not record it.
  auto k = static_cast<size_t>(key);
  return k < kKeys && keyHeld_[k];
}
bool InputState::GetKeyDown(KeyCode key) const {
  auto k = static_cast<size_t>(key);
  return k < kKeys && keyDown_[k];
}
bool InputState::GetKeyUp(KeyCode key) const {
  auto k = static_cast<size_t>(key);
  return k < kKeys && keyUp_[k];
}

bool InputState::anyKey() const {
  // Mouse buttons count as keys here, so a finger that drives button 0 does too.
  return std::any_of(std::begin(keyHeld_), std::end(keyHeld_), [](bool b) { return b; }) ||
         std::any_of(std::begin(mouseHeld_), std::end(mouseHeld_), [](bool b) { return b; });
}

bool InputState::anyKeyDown() const {
  return std::any_of(std::begin(keyDown_), std::end(keyDown_), [](bool b) { return b; }) ||
         std::any_of(std::begin(mouseDown_), std::end(mouseDown_), [](bool b) { return b; });
}

float InputState::GetAxis(std::string_view name) const {
  // 0.1 per notch or pixel: the customary sensitivity of these axes, so one
  // wheel notch moves a zoom driven by "axis * -5" by half a unit.
  if (name == "Mouse ScrollWheel") return scroll_.y * 0.1f;
  if (name == "Mouse X") return mouseDelta_.x * 0.1f;
  if (name == "Mouse Y") return mouseDelta_.y * 0.1f;
  // Scripts may ask for an axis each frame, so an unknown name is logged once and then quietly
  // reads 0.
  if (warnedAxes_.find(name) == warnedAxes_.end()) {
    warnedAxes_.emplace(name);
    Log::Warning("Input.GetAxis: no axis named \"" + std::string(name) +
                 "\" (known: \"Mouse ScrollWheel\", \"Mouse X\", \"Mouse Y\"); it reads 0");
  }
  return 0;
}

}  // namespace engine
