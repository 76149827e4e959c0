#pragma once
// GameStatics: the one reset of the game-wide state that outlives scenes
// (skip-next-start flags, the tutorial mode, the removal targets' used
// material and resting damping, the renderer and material caches, switches).
//
// The game never calls ResetAll: these values are meant to carry from one
// scene to the next for the whole process. A test fixture, the solver or any
// other code that plays the game more than once in one process calls it
// before each run, so that every run starts as the first one in a new
// process does.
//
// Every class that owns such a static registers its reset once, in its source
// file, next to where the static is used:
//   QUINDLE_GAME_STATICS_RESET(MusicController) { MusicController::_SkipNextStart = false; }
// The body puts each static back to its initial value. Main thread only.
#include <functional>
#include <string>
#include <vector>

class GameStatics {
 public:
  GameStatics() = delete;

  // Runs every registered reset, in the order of the owners' names.
  static void ResetAll();
  // Registers `reset` under `owner` (a class name); a second registration of
  // the same owner replaces the first. Returns true (for static initialisers).
  static bool Register(const std::string& owner, std::function<void()> reset);
  // The owners registered so far, sorted.
  static std::vector<std::string> Owners();
};

#define QUINDLE_GAME_STATICS_RESET(Owner)                                                       \
  static void ResetGameStatics_##Owner();                                                      \
  namespace {                                                                                  \
  [[maybe_unused]] const bool kGameStaticsRegistered_##Owner =                                 \
      ::GameStatics::Register(#Owner, &ResetGameStatics_##Owner);                              \
  }                                                                                            \
  static void ResetGameStatics_##Owner()
