#pragma once
// RigidbodyInternal: the physics step's side of a Rigidbody. Not for game
// code.
#include "engine/physics/Rigidbody.h"

namespace engine {

struct RigidbodyInternal {
  // Copies the simulated pose to the transform.
  static void WriteBack(Rigidbody& b) { b.WriteBack(); }
};

}  // namespace engine
