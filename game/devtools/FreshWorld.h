#pragma once
// FreshWorld: a runtime set up to play the game again inside one process as
// a new process would play it: the game statics back at their first values,
// the engine services installed, the shared random generator seeded. The
// solvers make one per level state or replay, the room generator per
// candidate, and the benchmarks per run, so that no run inherits the last
// one's used material, caches or random sequence.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"

class FreshWorld {
 public:
  // The seed the solvers play with: their recorded solutions depend on it
  // (the targets' check times come from the shared generator).
  static constexpr uint32_t kSolverSeed = 20240601u;

  struct Options {
    std::string assetsRoot;  // empty: the runtime's default
    uint32_t seed = kSolverSeed;
    engine::ServiceOptions services;
  };

  // Resets the game statics, then makes the runtime (current from now on)
  // and prepares it as Prepare does.
  static std::unique_ptr<engine::Runtime> Make(const Options& options);
  static std::unique_ptr<engine::Runtime> Make() { return Make(Options{}); }
  // The same for a runtime the caller holds (made just before).
  static void Prepare(engine::Runtime& rt, const Options& options);
  static void Prepare(engine::Runtime& rt) { Prepare(rt, Options{}); }
};
