#pragma once
// RuntimeInternal: what the engine's own modules ask of a Runtime and game
// code may not (the scene module installing itself, the frame state).
#include "engine/core/Runtime.h"

namespace engine {

struct RuntimeInternal {
  using SceneFactory = Runtime::SceneFactory;
  // Set once by the scene module, from a static initialiser.
  static bool SetSceneFactory(SceneFactory factory) { return Runtime::SetSceneFactory(factory); }
  // True while Step runs a frame.
  static bool InFrame(const Runtime& rt) { return rt.inFrame_; }
};

}  // namespace engine
