#pragma once
// Audio module (see AudioClip.h for the overview): the playback device
// interface. `AudioSystem` is its only caller; game code never talks to a
// device directly.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Names one playing sound on a device: a slot number in the low 32 bits and
// that slot's reuse count in the high 32 bits, so a handle kept after its
// sound ended never touches a later sound on the same slot. 0 is "no voice".
using VoiceHandle = std::uint64_t;
inline constexpr VoiceHandle kNoVoice = 0;

// What to start. `volume` is the final gain in [0, 1] (source volume, one-shot
// scale and master volume already multiplied); `offset` is where playback
// begins, in seconds from the clip's start.
struct VoiceStart {
  std::shared_ptr<const AudioClip> clip;
  double offset = 0.0;
  float volume = 1.0f;
  bool loop = false;
  // For the record only: the source that asked (its slot index) and whether
  // this is a one-shot overlapping the source's own clip.
  int source = -1;
  bool oneShot = false;
};

// Plays clips on voices. Main thread only; an implementation that mixes on
// its own thread keeps that thread to itself.
//
// Clock: the caller passes the frame time (seconds, any origin, never going
// back) to Update once per frame; the device stamps what it does with it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // "silent" or "SDL2_mixer: <driver>", for logs.
  virtual std::string Name() const = 0;
  // True when sound actually reaches a speaker.
  virtual bool IsAudible() const = 0;

  // Starts a voice; kNoVoice when the clip is empty or nothing could start.
  // The device keeps the clip alive while the voice plays.
  virtual VoiceHandle Start(const VoiceStart& request) = 0;
  // Ends a voice at once. Unknown or finished handles are ignored.
  virtual void Stop(VoiceHandle voice) = 0;
  // Final gain in [0, 1]; values outside are clamped.
  virtual void SetVolume(VoiceHandle voice, float volume) = 0;
  // Moves a playing voice to `offset` seconds into its clip.
  virtual void Seek(VoiceHandle voice, double offset) = 0;
  // True from Start until the voice is stopped or its clip has run out
  // (a looping voice runs until stopped).
  virtual bool IsVoicePlaying(VoiceHandle voice) const = 0;
  // Sets the clock to `now` and retires voices that ended by then.
  virtual void Update(double now) = 0;
  // Ends every voice (used before the device is replaced).
  virtual void StopAll() = 0;
};

}  // namespace engine
