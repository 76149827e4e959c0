#pragma once
// AudioClipInternal: the engine's side of an AudioClip, for the output
// device. Not for game code.
#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

struct AudioClipInternal {
  // The encoded file bytes (WAV or Ogg) the clip was made from.
  static const std::vector<std::uint8_t>& EncodedBytes(const AudioClip& clip) { return clip.bytes_; }
};

}  // namespace engine
