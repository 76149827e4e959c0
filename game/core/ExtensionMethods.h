#pragma once
#include "engine/scene/GameObject.h"

class ExtensionMethods {
 public:
  ExtensionMethods() = delete;
  // Moves `go` from the persistent scene back into the active scene by giving
  // it a new, unnamed parent there; the next scene load then destroys it.
  static void RemoveFromDontDestroyOnLoad(engine::GameObject* go);
};
