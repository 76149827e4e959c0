#pragma once
// Audio module (see AudioClip.h for the overview): the device that plays
// nothing and writes down everything. Used headless, when the sound output
// cannot be opened, and by tests to assert which sounds played when.
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

// One sound as the silent device saw it. Times are in seconds on the clock
// the caller passes to Update; volumes are final gains in [0, 1].
struct PlayRecord {
  enum class End { Playing, Stopped, Finished };
  struct VolumeChange {
    double time;
    float volume;
  };
  struct SeekChange {
    double time;
    double position;
  };

  std::string clip;  // the clip's name
  int voice = 0;     // device slot; overlapping sounds get different slots
  int source = -1;   // slot index of the source that asked, -1 if none
  bool oneShot = false;
  bool loop = false;
  double offset = 0.0;  // seconds into the clip where playback began
  float volume = 0.0f;  // gain at the start
  double startTime = 0.0;
  // When it stopped or ran out; empty while playing. A finished sound ends at
  // the exact moment its clip ran out, not at the Update that noticed it.
  std::optional<double> stopTime;
  End end = End::Playing;
  std::vector<VolumeChange> volumeChanges;  // in time order
  std::vector<SeekChange> seeks;

  // Gain in effect at `time` (the start volume before the first change).
  float VolumeAt(double time) const;
};

class SilentAudioDevice final : public AudioDevice {
 public:
  std::string Name() const override { return "silent"; }
  bool IsAudible() const override { return false; }
  VoiceHandle Start(const VoiceStart& request) override;
  void Stop(VoiceHandle voice) override;
  void SetVolume(VoiceHandle voice, float volume) override;
  void Seek(VoiceHandle voice, double offset) override;
  bool IsVoicePlaying(VoiceHandle voice) const override;
  void Update(double now) override;
  void StopAll() override;

  double Now() const { return now_; }
  // Every sound started since construction or the last ClearRecord, in start
  // order. Sounds still playing keep updating their entries.
  const std::vector<PlayRecord>& Plays() const { return plays_; }
  // Entries of one clip, in start order (pointers into Plays(); valid until
  // the next Start or ClearRecord).
  std::vector<const PlayRecord*> PlaysOf(const std::string& clipName) const;
  // Voices playing right now.
  int PlayingCount() const;
  // Forgets finished entries; playing voices keep going but are no longer
  // recorded.
  void ClearRecord();

 private:
  struct Voice {
    bool active = false;
    std::uint32_t generation = 0;
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    double segmentStart = 0.0;   // clock time of the last start or seek
    double segmentOffset = 0.0;  // clip position at segmentStart
    long record = -1;            // index into plays_, -1 once cleared
  };

  Voice* Find(VoiceHandle handle);
  const Voice* Find(VoiceHandle handle) const;
  void End(Voice& voice, double time, PlayRecord::End how);

  std::vector<Voice> voices_;
  std::vector<PlayRecord> plays_;
  double now_ = 0.0;
};

}  // namespace engine
