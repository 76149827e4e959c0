/*
 * Turns a seeded random stream into player behaviour. Frame runs once before each engine step: a
 * drag, a tap and a key press each move through their own held state, with events going into the
 * shared input queue, while the pause menu and buttons are operated directly on scene objects.
 * Draws share one generator with callers of random(), so adding, removing or reordering a draw
 * changes the rest of the run for a given seed. ReleaseAll ends whatever is held, and a step must
 * follow for the scene to receive it.
 */
#include "tools/soak/SoakPlayer.h"

#include <array>

#include "engine/input/QueuedInputSource.h"
#include "engine/input/Screen.h"
#include "engine/platform/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/core/Runtime.h"
#include "game/ui/InGameMenuController.h"

using namespace engine;

namespace {

// Keys a player might press: the back button, the ones menus and tests know,
// and a few that mean nothing here.
constexpr std::array kKeys = {KeyCode::Escape, KeyCode::Return, KeyCode::Space, KeyCode::Left,
                              KeyCode::Right,  KeyCode::Up,     KeyCode::Down,  KeyCode::P,
                              KeyCode::H,      KeyCode::R,      KeyCode::Tab,   KeyCode::F3};

}  // namespace

SoakPlayer::SoakPlayer(std::shared_ptr<QueuedInputSource> input, uint32_t seed, SoakRates rates)
    : input_(std::move(input)), rng_(seed), rates_(rates) {}

// Scales the rate to one frame: 0.8 per second at dt 1/60 gives about 0.013. Once perSecond * dt
// reaches 1 it is true on each call, so an action starts at most once per frame.
bool SoakPlayer::Chance(float perSecond, float dt) {
  return std::uniform_real_distribution<float>(0, 1)(rng_) < perSecond * dt;
}

Vector2 SoakPlayer::AnyPoint() {
  std::uniform_real_distribution<float> x(0, static_cast<float>(Screen::width()));
  std::uniform_real_distribution<float> y(0, static_cast<float>(Screen::height()));
  return {x(rng_), y(rng_)};
}

void SoakPlayer::Frame(float dt, double now) {
  Application* app = Application::Current();
  // Cleared first, so a press set further down lasts for one step only.
  if (app) app->SetBackButtonPressed(false);

  if (dragging_) {
    // Progress through the drag, capped at 1 so a late frame still ends at dragTo_: from 10.0 to
    // 10.5, a now of 10.25 gives 0.5.
    const double u = std::min(1.0, (now - dragStart_) / std::max(1e-3, dragEnd_ - dragStart_));
    const Vector2 at = dragFrom_ + (dragTo_ - dragFrom_) * static_cast<float>(u);
    if (u >= 1) {
      input_->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, at, now));
      dragging_ = false;
    } else {
      input_->Push(InputEvent::TouchAt(InputEventType::TouchMove, 0, at, now));
    }
  } else if (Chance(rates_.drag, dt)) {
    dragging_ = true;
    dragStart_ = now;
    dragEnd_ = now + std::uniform_real_distribution<double>(0.1, 1.5)(rng_);
    dragFrom_ = AnyPoint();
    dragTo_ = AnyPoint();
    input_->Push(InputEvent::TouchAt(InputEventType::TouchDown, 0, dragFrom_, now));
    ++actions_;
  }

  // A tap is released on the next call, and the else keeps a new one from starting in that same
  // frame.
  if (tapHeld_) {
    input_->Push(tapIsMouse_ ? InputEvent::Mouse(InputEventType::MouseUp, 0, tapAt_, now)
                             : InputEvent::TouchAt(InputEventType::TouchUp, 1, tapAt_, now));
    tapHeld_ = false;
  } else if (Chance(rates_.tap, dt)) {
    tapHeld_ = true;
    tapIsMouse_ = std::uniform_int_distribution<int>(0, 3)(rng_) == 0;
    tapAt_ = AnyPoint();
    if (tapIsMouse_) {
      input_->Push(InputEvent::Mouse(InputEventType::MouseMove, 0, tapAt_, now));
      input_->Push(InputEvent::Mouse(InputEventType::MouseDown, 0, tapAt_, now));
    } else {
      input_->Push(InputEvent::TouchAt(InputEventType::TouchDown, 1, tapAt_, now));
    }
    ++actions_;
  }

  // An index into kKeys with -1 for none; 0 is Escape, hence >= 0.
  if (keyHeld_ >= 0) {
    input_->Push(InputEvent::KeyEvent(InputEventType::KeyUp, kKeys[keyHeld_], now));
    keyHeld_ = -1;
  } else if (Chance(rates_.key, dt)) {
    keyHeld_ = std::uniform_int_distribution<int>(0, static_cast<int>(kKeys.size()) - 1)(rng_);
    input_->Push(InputEvent::KeyEvent(InputEventType::KeyDown, kKeys[keyHeld_], now));
    // Escape is the back button as well, as the window layer sets it.
    if (kKeys[keyHeld_] == KeyCode::Escape && app) app->SetBackButtonPressed(true);
    ++actions_;
  }

  if (Chance(rates_.pauseMenu, dt)) UsePauseMenu();
}

void SoakPlayer::UsePauseMenu() {
  Runtime* rt = Runtime::Current();
  if (!rt) return;
  // Half the time the pause button's own operation (as Escape or the HUD's
  // pause button would), else a button the player can reach now: resume,
  // restart, the way out and the hint in a level, the menu's own anywhere.
  InGameMenuController* menu = rt->scenes().FindObjectOfType<InGameMenuController>();
  if (menu && std::uniform_int_distribution<int>(0, 1)(rng_) == 0) {
    ++actions_;
    menu->TogglePauseMenu();
    return;
  }
  std::vector<Button*> reachable;
  for (Button* b : rt->scenes().FindObjectsOfType<Button>())
    if (b->IsInteractable()) reachable.push_back(b);
  // With no buttons, size() - 1 below would wrap around to a huge index.
  if (reachable.empty()) return;
  ++actions_;
  reachable[std::uniform_int_distribution<size_t>(0, reachable.size() - 1)(rng_)]->Click();
}

void SoakPlayer::ReleaseAll(double now) {
  if (dragging_) input_->Push(InputEvent::TouchAt(InputEventType::TouchUp, 0, dragTo_, now));
  if (tapHeld_)
    input_->Push(tapIsMouse_ ? InputEvent::Mouse(InputEventType::MouseUp, 0, tapAt_, now)
                             : InputEvent::TouchAt(InputEventType::TouchUp, 1, tapAt_, now));
  if (keyHeld_ >= 0) input_->Push(InputEvent::KeyEvent(InputEventType::KeyUp, kKeys[keyHeld_], now));
  // Without this reset the next Frame would send the same releases again, into the new scene.
  dragging_ = tapHeld_ = false;
  keyHeld_ = -1;
}
