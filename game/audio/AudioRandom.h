#pragma once
// AudioRandom: the random draws of the game's sound (which removal clip,
// which letter tick, where the music starts) come from a generator of each
// controller's own, so that they never move the shared generator that the
// rest of the game draws from (a target's check offset, a quote's flicker):
// a level plays the same with sound or without. Seeded from the object's
// path and the real time of its first frame, so runs at a fixed step repeat
// exactly while play in a window varies.
#include <cstdint>
#include <string>

#include "engine/core/Random.h"

namespace engine {
class GameObject;
}

class AudioRandom {
 public:
  AudioRandom() = delete;
  static engine::Random For(const engine::GameObject* go);
};
