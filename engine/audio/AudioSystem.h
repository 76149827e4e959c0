#pragma once
// Audio module (see AudioClip.h for the overview): the audio service. The
// engine owns one and publishes it through Current(); components wrap one
// source each. Start with this header; docs/audio.md has the longer story.
//
// Main thread only. Time: the frame loop calls Update(now) once per frame
// with the frame time in seconds (unscaled); positions and the silent
// device's record are measured on that clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

class SilentAudioDevice;

// A weak handle to one source: a slot index and the slot's generation, so a
// handle kept past DestroySource is recognised as gone. The default value is
// "no source"; every call accepts it and does nothing (getters give 0/false).
struct AudioSourceId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 is never used by a live source
  bool IsNull() const { return generation == 0; }
  friend bool operator==(const AudioSourceId&, const AudioSourceId&) = default;
};

class AudioSystem {
 public:
  // Starts on the silent device; call OpenMixerDevice for real sound.
  AudioSystem();
  // Uses the given device (null: silent). The system owns it.
  explicit AudioSystem(std::unique_ptr<AudioDevice> device);
  // Stops every voice. Clears Current() if it points here.
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The engine's instance (null until the engine sets one). Not owning.
  // The current runtime's (a service pointer of the runtime); nullptr when
  // none is installed. SetCurrent installs into the current runtime, and
  // without one installs nothing (a warning says so).
  static AudioSystem* Current();
  static void SetCurrent(AudioSystem* system);

  // --- device -----------------------------------------------------------
  // Replaces the silent device by SDL2_mixer output. When the output cannot
  // be opened this warns and stays silent; returns whether sound is audible.
  // A source playing its own clip at the switch goes on from where it is on
  // the new output (the game opens it after its first frame, when the start
  // scene's sounds have begun); one-shots and sounds ringing out end there.
  bool OpenMixerDevice(const std::string& driver = std::string());
  // Back to the silent device (for example before the SDL shutdown).
  void CloseDevice();
  AudioDevice& Device() { return *device_; }
  // The silent device when that is the one in use, else null. Tests read its
  // record.
  SilentAudioDevice* Silent() { return silent_; }

  // --- frame ------------------------------------------------------------
  // Advances the clock to `now` seconds (a smaller value is ignored), lets the
  // device retire finished voices and updates IsPlaying accordingly.
  void Update(double now);
  double Now() const { return now_; }

  // --- master volume ----------------------------------------------------
  // Gain over everything, in [0, 1] (clamped); 1 at start. 0 mutes; sounds
  // keep running silently and come back at their own volumes.
  float GetMasterVolume() const { return master_; }
  void SetMasterVolume(float volume);

  // --- sources ----------------------------------------------------------
  // A source plays one clip of its own (Play/Stop, position, loop) and any
  // number of one-shots on top. Its volume scales both.
  AudioSourceId CreateSource();
  // Frees the source; later calls with the id do nothing. A looping clip of
  // its own stops. What it plays once (its one-shots, and its own clip when
  // not looping) rings out to its end at the gain it had, so a sound is never
  // cut off mid-wave when its scene goes; master volume changes still reach
  // it.
  void DestroySource(AudioSourceId source);
  // Voices of destroyed sources still ringing out.
  int RingingCount() const { return int(ringing_.size()); }
  bool IsValid(AudioSourceId source) const;
  int SourceCount() const;

  // The source's own clip (may be null). Changing it stops that clip.
  void SetClip(AudioSourceId source, std::shared_ptr<const AudioClip> clip);
  std::shared_ptr<const AudioClip> GetClip(AudioSourceId source) const;

  // Plays the source's clip from the start. Exception: a position set with
  // SetPosition while stopped is where this Play begins (a cued start).
  // Playing again while playing restarts from 0. No clip: warning. An empty
  // clip (failed load) plays nothing and IsPlaying stays false.
  void Play(AudioSourceId source);
  // Stops the source's clip and its one-shots; the position returns to 0.
  void Stop(AudioSourceId source);
  // Plays `clip` once on the source, overlapping whatever it plays; the
  // source's own clip, position and IsPlaying are untouched (subject to the
  // voice limits below). Gain =
  // volumeScale (≥ 0) × source volume × master volume, capped at 1, and it
  // follows later changes of the source volume (so a fade of the source fades
  // its one-shots too). A null clip is ignored with a warning.
  void PlayOneShot(AudioSourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

  // Source volume in [0, 1] (clamped; NaN ignored with a warning); 1 at
  // creation. A getter/setter pair so tweens can drive it.
  float GetVolume(AudioSourceId source) const;
  void SetVolume(AudioSourceId source, float volume);

  // Playback position of the source's own clip, seconds in [0, length].
  // While playing it moves with the clock (wrapping when looping); setting it
  // while playing jumps there; setting it while stopped cues the next Play.
  double GetPosition(AudioSourceId source) const;
  void SetPosition(AudioSourceId source, double seconds);

  // True from Play until Stop or, without loop, until the clip has run out
  // (noticed at the next Update). One-shots do not count.
  bool IsPlaying(AudioSourceId source) const;
  // Number of one-shots of the source still sounding.
  int OneShotCount(AudioSourceId source) const;

  // Repeat the clip until stopped; false at creation. Takes effect at the
  // next Play; a run in progress keeps the setting it started with.
  bool GetLoop(AudioSourceId source) const;
  void SetLoop(AudioSourceId source, bool loop);

  // --- voice limits -----------------------------------------------------
  // Two rules hold for every start, Play and PlayOneShot alike, across all
  // sources. A clip counts as the same clip when it is the same object or
  // was read from the same file.
  //  * One start per clip per frame (between two Updates): a second start of
  //    a clip in the frame it already started is dropped; the two would
  //    sound as one voice at double gain.
  //  * At most kMaxVoicesPerClip voices of one clip at once: a start beyond
  //    that is dropped (the sounding ones play to their end, so nothing is
  //    cut off mid-wave).
  // A dropped start changes nothing: no voice, no record, and a Play leaves
  // the source as it was.
  static constexpr int kMaxVoicesPerClip = 4;
  // Voices of `clip` sounding now, on every source.
  int VoiceCount(const AudioClip& clip) const;
  // Starts dropped by the rules above since the service was made.
  int DroppedStarts() const { return dropped_; }

 private:
  struct Source {
    std::uint32_t generation = 0;
    bool alive = false;
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool playing = false;
    bool runLoops = false;  // loop setting of the run in progress
    VoiceHandle voice = kNoVoice;
    double segmentStart = 0.0;     // clock time the current run began or jumped
    double segmentOffset = 0.0;    // clip position at segmentStart
    double cued = 0.0;             // start of the next Play while stopped
    std::uint64_t startFrame = 0;  // frame the current run began
    struct OneShot {
      VoiceHandle voice;
      float scale;
      std::shared_ptr<const AudioClip> clip;
      std::uint64_t startFrame;
    };
    std::vector<OneShot> oneShots;
  };

  Source* Find(AudioSourceId id, const char* call);
  const Source* Find(AudioSourceId id) const;
  float Gain(const Source& source, float scale) const;
  // Where the source's own clip is now (seconds; see GetPosition).
  double PositionOf(const Source& source) const;
  void ApplyVolumes(Source& source);
  void StopVoices(Source& source);
  void StartClip(Source& source, std::uint32_t index, double offset);
  void ReplaceDevice(std::unique_ptr<AudioDevice> device);
  // Whether a start of `clip` passes the voice limits; `replacing` is a
  // voice the start will stop first (a Play restarting its source), which
  // does not count against it.
  bool AdmitStart(const AudioClip& clip, VoiceHandle replacing);

  std::unique_ptr<AudioDevice> device_;
  SilentAudioDevice* silent_ = nullptr;
  std::vector<Source> sources_;
  // Sounds of destroyed sources that ring out. Their `scale` is the whole
  // gain before the master volume (the source's volume is folded in), so
  // mute still reaches them.
  std::vector<Source::OneShot> ringing_;
  double now_ = 0.0;
  std::uint64_t frame_ = 0;  // counts Updates: the frame a start belongs to
  int dropped_ = 0;
  float master_ = 1.0f;
};

}  // namespace engine
