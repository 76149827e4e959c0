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
// Each such value is a GameStatic<T> (GameStatic.h), which registers its own
// reset when it is made; nothing else registers. Main thread only.
#include <functional>
#include <cstddef>

class GameStatics {
 public:
  GameStatics() = delete;

  // Puts every registered value back to its first value.
  static void ResetAll();
  // Registers `reset` (GameStatic does when it is made); the number to
  // unregister it with (GameStatic does when it goes).
  static size_t Register(std::function<void()> reset);
  static void Unregister(size_t id);
  // How many values are registered now.
  static size_t Count();
};
