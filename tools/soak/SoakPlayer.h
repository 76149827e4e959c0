#pragma once
// SoakPlayer: a careless player made of a seeded generator. Every frame it
// may start or continue a drag, tap somewhere, press a key (Escape as the
// back button too), open or close the pause menu, or click a button that is
// there to click (the pause menu's resume, restart and exit, the hint, the
// menus' own). The same seed plays the
// same game.
#include <cstdint>
#include <memory>
#include <random>

#include "engine/core/Math.h"

namespace engine {
class QueuedInputSource;
}

// Actions per second of game time, on average.
struct SoakRates {
  float drag = 0.5f;
  float tap = 0.8f;
  float key = 0.3f;
  float pauseMenu = 0.12f;
};

class SoakPlayer {
 public:
  SoakPlayer(std::shared_ptr<engine::QueuedInputSource> input, uint32_t seed, SoakRates rates = SoakRates());

  // Input for the frame about to run; `dt` its length, `now` the game time.
  void Frame(float dt, double now);
  // Lets go of everything held (a scene change).
  void ReleaseAll(double now);

  std::mt19937& random() { return rng_; }
  uint64_t actions() const { return actions_; }

 private:
  bool Chance(float perSecond, float dt);
  engine::Vector2 AnyPoint();
  void UsePauseMenu();

  std::shared_ptr<engine::QueuedInputSource> input_;
  std::mt19937 rng_;
  SoakRates rates_;
  uint64_t actions_ = 0;
  // The drag under finger 0.
  bool dragging_ = false;
  double dragStart_ = 0, dragEnd_ = 0;
  engine::Vector2 dragFrom_{0}, dragTo_{0};
  // A tap (finger 1) or click waiting for its release.
  bool tapHeld_ = false, tapIsMouse_ = false;
  engine::Vector2 tapAt_{0};
  // A key waiting for its release.
  int keyHeld_ = -1;
};
