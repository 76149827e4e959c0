#pragma once
// Audio module: clips, playback devices and the audio service.
//
// What it does: `AudioClip` holds one sound read from a WAV or Ogg file;
// `AudioSystem` (start reading there) owns the sources that play clips and the
// master volume, and hands the actual playback to an `AudioDevice`: either the
// SDL2_mixer output (`MixerAudioDevice`) or the silent recorder
// (`SilentAudioDevice`) used headless and in tests.
// Depends on: the log; SDL2 and SDL2_mixer inside the sources only.
// Configure: nothing is opened until `AudioSystem::OpenMixerDevice` is called;
// until then everything plays silently and is recorded. See docs/audio.md.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Asset.h"

namespace engine {

// One sound, kept in memory as its encoded file bytes (decoding happens in the
// output device, once per clip). Immutable after loading; share it through
// std::shared_ptr. Any thread may load clips; the audio service reads them on
// the main thread only.
//
// A file that is missing, unreadable or not a sound gives a warning naming the
// file and still yields a clip: an empty one (IsValid() false, Length() 0)
// that plays as silence. Load never returns null, so callers need no checks.
// Also an Asset, so scene files can name clips by path ("sounds/Pop.wav").
class AudioClip : public Asset {
 public:
  // Reads a WAV (RIFF/WAVE, any format SDL decodes) or Ogg (Vorbis or Opus)
  // file. The clip's name is the file name without folder and extension.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // Same from bytes already in memory; `name` is used as given and in the
  // warning when the bytes are no sound.
  static std::shared_ptr<AudioClip> LoadFromMemory(const std::string& name, std::vector<std::uint8_t> bytes);
  // A valid clip of silence, `lengthSeconds` long (negative counts as 0,
  // capped at one hour). Handy for tests and placeholders.
  static std::shared_ptr<AudioClip> CreateSilent(const std::string& name, double lengthSeconds);

  const std::string& Name() const { return name_; }
  // The file it came from; empty for clips made in memory.
  const std::string& Path() const { return path_; }
  // Duration in seconds; 0 for an empty clip.
  double Length() const { return length_; }
  // Frames per second and channel count as stored in the file (0 when empty).
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // False for the empty clip a failed load returns.
  bool IsValid() const { return valid_; }
  // Process-unique number; the devices key their decoded caches by it.
  std::uint64_t Id() const { return id_; }

  // The samples it decodes to, 16 bits each, as the output device holds
  // them once played; the file bytes are kept beside them.
  size_t DecodedBytes() const override;

 private:
  friend struct AudioClipInternal;  // engine/audio/internal/AudioClipInternal.h
  AudioClip();
  static std::shared_ptr<AudioClip> Decode(std::string name, std::string path, std::vector<std::uint8_t> bytes);

  std::vector<std::uint8_t> bytes_;
  double length_ = 0.0;
  int sampleRate_ = 0;
  int channels_ = 0;
  bool valid_ = false;
  std::uint64_t id_ = 0;
};

}  // namespace engine
