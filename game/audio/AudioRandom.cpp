/*
 * Seeds a generator by hashing the names from an object up to its root, followed by the raw bytes
 * of the unscaled time.
 */
#include "game/audio/AudioRandom.h"

#include <cstring>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

using namespace engine;

Random AudioRandom::For(const GameObject* go) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the path, then the time's bits
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 16777619u; };
  // A null object adds no names, so the time alone decides the seed.
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (char c : t->gameObject()->name()) mix(static_cast<unsigned char>(c));
  const double now = Time::unscaledTimeAsDouble();
  unsigned char bytes[sizeof now];
  std::memcpy(bytes, &now, sizeof now);
  for (unsigned char c : bytes) mix(c);
  return Random(h);
}
