#pragma once
// Audio module (see AudioClip.h for the overview): sound output through
// SDL2_mixer. Each voice is a mixer channel; channels are added when all are
// busy. Clips are decoded to the output format on their first play and kept
// until the clip itself is gone, except long ones (music): one long clip at a
// time plays as the mixer's music stream, decoded a little at a time as it
// plays (a two-minute track decoded whole is 24 MB); a second long clip
// sounding at the same time is decoded whole like a short one.
//
// Threads: SDL2_mixer mixes on SDL's audio thread; this class registers no
// callbacks there, so all of its own code runs on the main thread.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

namespace audio_internal {
struct MixerLibrary;
}

class MixerAudioDevice final : public AudioDevice {
 public:
  // Brings up SDL's audio subsystem and the mixer (48 kHz stereo). Returns
  // null after a warning saying why when no output can be opened; nothing is
  // left open then. `driver` picks an SDL audio driver ("dummy", "pulseaudio",
  // ...); empty uses SDL's choice (and SDL_AUDIODRIVER).
  static std::unique_ptr<MixerAudioDevice> Open(const std::string& driver = std::string());
  // Closes the mixer and the audio subsystem it opened.
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  std::string Name() const override;
  bool IsAudible() const override { return true; }
  VoiceHandle Start(const VoiceStart& request) override;
  void Stop(VoiceHandle voice) override;
  void SetVolume(VoiceHandle voice, float volume) override;
  void Seek(VoiceHandle voice, double offset) override;
  bool IsVoicePlaying(VoiceHandle voice) const override;
  void Update(double now) override;
  void StopAll() override;

  // Mixer channels allocated so far.
  int ChannelCount() const { return int(channels_.size()); }
  // Clips longer than this (seconds) stream when the stream is free.
  static constexpr double kStreamSeconds = 15.0;
  // Whether `voice` plays as the stream.
  bool IsStreamed(VoiceHandle voice) const;
  // Bytes of decoded samples held now (whole clips and their rotated copies).
  size_t DecodedBytes() const;

 private:
  const audio_internal::MixerLibrary* mix_ = nullptr;  // loaded in Open, never null after it
  struct Decoded {
    std::weak_ptr<const AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    bool active = false;
    std::uint32_t generation = 0;
    std::shared_ptr<const AudioClip> clip;
    Mix_Chunk* full = nullptr;  // the decoded clip, owned by decoded_
    Mix_Chunk* tail = nullptr;  // owned header: into `full`, or over `rotated`, when started past 0
    bool loop = false;
    std::vector<std::uint8_t> rotated;  // a looping start past 0: the clip from there round to it
  };

  // The one voice the mixer's music stream plays.
  struct Stream {
    bool active = false;
    std::uint32_t generation = 0;
    std::shared_ptr<const AudioClip> clip;
    _Mix_Music* music = nullptr;
    bool loop = false;
  };

  MixerAudioDevice();
  VoiceHandle StartStream(const VoiceStart& request);
  bool IsStream(VoiceHandle handle) const;
  void ReleaseStream();
  Mix_Chunk* DecodedChunk(const std::shared_ptr<const AudioClip>& clip);
  Channel* Find(VoiceHandle handle);
  const Channel* Find(VoiceHandle handle) const;
  bool PlayOn(int index, double offset, bool loop);
  void Release(int index);
  void DropUnusedChunks();

  int frequency_ = 0;
  int frameBytes_ = 0;
  std::vector<Channel> channels_;
  std::unordered_map<std::uint64_t, Decoded> decoded_;
  Stream stream_;
};

}  // namespace engine
