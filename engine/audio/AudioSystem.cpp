/*
 * Keeps a table of sources and turns calls on them into voices on one device. A call resolves its
 * id with Find; a start then passes AdmitStart and stores the returned voice handle with the
 * source, or with one of its one-shots. Update moves the clock and the frame count, then drops the
 * records of voices the device reports as ended. Positions are computed from that clock and not
 * read from the device. Voices that outlive their source move to ringing_, where the master volume
 * and the voice limits still reach them.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/MixerAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

AudioSystem::AudioSystem() : AudioSystem(nullptr) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) {
  ReplaceDevice(device ? std::move(device) : std::make_unique<SilentAudioDevice>());
}

AudioSystem::~AudioSystem() {
  device_->StopAll();
  // Another system may have been installed since; that one stays current.
  if (Current() == this) SetCurrent(nullptr);
}

AudioSystem* AudioSystem::Current() { return Runtime::CurrentService<AudioSystem>(); }
void AudioSystem::SetCurrent(AudioSystem* system) { Runtime::SetCurrentService(system, "audio"); }

// --- device ---------------------------------------------------------------

void AudioSystem::ReplaceDevice(std::unique_ptr<AudioDevice> device) {
  // The old voice handles mean nothing to a new device, so the run, one-shot and ringing records
  // go with the old one. Clips, volumes and loop settings stay. During construction there is no
  // old device and nothing to clear.
  if (device_) {
    device_->StopAll();
    for (Source& source : sources_) {
      source.playing = false;
      source.voice = kNoVoice;
      source.oneShots.clear();
    }
    ringing_.clear();
  }
  device_ = std::move(device);
  silent_ = dynamic_cast<SilentAudioDevice*>(device_.get());
  // Gives the new device the current time before a start can reach it.
  device_->Update(now_);
}

bool AudioSystem::OpenMixerDevice(const std::string& driver) {
  if (!silent_) return true;  // already open
  auto mixer = MixerAudioDevice::Open(driver);
  if (!mixer) return false;  // Open has said why; stay on the silent device
  // Positions are collected before the switch because ReplaceDevice clears playing, after which
  // PositionOf would return the cue instead of the running position.
  std::vector<std::pair<std::uint32_t, double>> going;
  for (std::uint32_t i = 0; i < sources_.size(); ++i)
    if (sources_[i].alive && sources_[i].playing && sources_[i].clip) going.emplace_back(i, PositionOf(sources_[i]));
  ReplaceDevice(std::move(mixer));
  for (const auto& [index, position] : going) {
    Source& source = sources_[index];
    // The run keeps the loop setting it started with.
    const bool loop = source.loop;
    source.loop = source.runLoops;
    // StartClip skips AdmitStart on purpose: all these runs restart in one frame, so of two
    // sources sharing a clip the second would be dropped.
    StartClip(source, index, position);
    source.loop = loop;
  }
  return true;
}

void AudioSystem::CloseDevice() {
  if (!silent_) ReplaceDevice(std::make_unique<SilentAudioDevice>());
}

// --- frame ----------------------------------------------------------------

void AudioSystem::Update(double now) {
  // A time that is not finite or lies in the past leaves the clock where it was, but the frame
  // still counts, so starts are admitted again.
  if (std::isfinite(now)) now_ = std::max(now_, now);
  ++frame_;
  device_->Update(now_);
  for (Source& source : sources_) {
    if (!source.alive) continue;
    // Asked after the device's own Update, so a voice that ended by now is seen as ended. With the
    // cue at 0, the position reads 0 and the next Play begins at the start.
    if (source.playing && !device_->IsVoicePlaying(source.voice)) {
      source.playing = false;
      source.voice = kNoVoice;
      source.cued = 0.0;
    }
    std::erase_if(source.oneShots, [&](const Source::OneShot& shot) { return !device_->IsVoicePlaying(shot.voice); });
  }
  std::erase_if(ringing_, [&](const Source::OneShot& r) { return !device_->IsVoicePlaying(r.voice); });
}

// --- voice limits ---------------------------------------------------------

namespace {
bool SameClip(const AudioClip& a, const AudioClip& b) {
  // Clips without a path match by identity only; otherwise all of them would share one voice
  // limit.
  return &a == &b || (!a.Path().empty() && a.Path() == b.Path());
}
}  // namespace

// Asks the device about each voice, so one that ended since the last Update is not counted
// although its record is still there.
int AudioSystem::VoiceCount(const AudioClip& clip) const {
  int count = 0;
  for (const Source& source : sources_) {
    if (!source.alive) continue;
    if (source.playing && source.clip && SameClip(*source.clip, clip) && device_->IsVoicePlaying(source.voice)) ++count;
    for (const Source::OneShot& shot : source.oneShots)
      if (SameClip(*shot.clip, clip) && device_->IsVoicePlaying(shot.voice)) ++count;
  }
  for (const Source::OneShot& r : ringing_)
    if (SameClip(*r.clip, clip) && device_->IsVoicePlaying(r.voice)) ++count;
  return count;
}

bool AudioSystem::AdmitStart(const AudioClip& clip, VoiceHandle replacing) {
  // A voice that has already run out does not hold its place, even before
  // the next Update retires it.
  int sounding = 0;
  bool startedThisFrame = false;
  auto consider = [&](VoiceHandle voice, const AudioClip& other, std::uint64_t startFrame) {
    // Leaving out the replaced voice lets a source restart its clip even in the frame it began, or
    // with four voices sounding: the other three are under the limit. A fifth voice would be
    // dropped.
    if (voice == replacing || !SameClip(other, clip)) return;
    // Counts even when the voice has already ended. A stopped run is not looked at, so Play, Stop,
    // Play within one frame is admitted.
    if (startFrame == frame_) startedThisFrame = true;
    if (device_->IsVoicePlaying(voice)) ++sounding;
  };
  for (const Source& source : sources_) {
    if (!source.alive) continue;
    if (source.playing && source.clip) consider(source.voice, *source.clip, source.startFrame);
    for (const Source::OneShot& shot : source.oneShots) consider(shot.voice, *shot.clip, shot.startFrame);
  }
  for (const Source::OneShot& r : ringing_) consider(r.voice, *r.clip, r.startFrame);
  if (startedThisFrame || sounding >= kMaxVoicesPerClip) {
    ++dropped_;
    return false;
  }
  return true;
}

// --- volumes --------------------------------------------------------------

float AudioSystem::Gain(const Source& source, float scale) const {
  // Clamped only after multiplying, so a scale above 1 can make up for a low volume: 1.5 × 0.5 ×
  // 0.8 gives 0.6, while 4 × 0.5 × 1 gives 2 and is cut to 1.
  return std::clamp(scale * source.volume * master_, 0.0f, 1.0f);
}

void AudioSystem::ApplyVolumes(Source& source) {
  if (source.playing) device_->SetVolume(source.voice, Gain(source, 1.0f));
  for (const Source::OneShot& shot : source.oneShots) device_->SetVolume(shot.voice, Gain(source, shot.scale));
}

void AudioSystem::SetMasterVolume(float volume) {
  // std::clamp would let NaN through, since comparisons with it are false.
  if (std::isnan(volume)) {
    Log::Warning("audio: SetMasterVolume: volume is not a number; kept at " + std::to_string(master_) + ".");
    return;
  }
  master_ = std::clamp(volume, 0.0f, 1.0f);
  for (Source& source : sources_)
    if (source.alive) ApplyVolumes(source);
  for (const Source::OneShot& r : ringing_) device_->SetVolume(r.voice, std::clamp(r.scale * master_, 0.0f, 1.0f));
}

// --- sources --------------------------------------------------------------

AudioSourceId AudioSystem::CreateSource() {
  // Takes the lowest free slot. Growing the vector can move the sources, so a Source pointer must
  // not be kept across this call.
  std::uint32_t index = 0;
  while (index < sources_.size() && sources_[index].alive) ++index;
  if (index == sources_.size()) sources_.emplace_back();
  Source& source = sources_[index];
  // Read before the slot is wiped, so the count survives reuse: the first source in slot 0 is {0,
  // 1}, the next {0, 2}, and the old id no longer matches.
  const std::uint32_t generation = source.generation + 1;
  source = Source{};
  source.generation = generation;
  source.alive = true;
  return AudioSourceId{index, generation};
}

// A null id is ignored quietly and a stale one is logged under the caller's name; the const
// overload used by the getters never logs.
AudioSystem::Source* AudioSystem::Find(AudioSourceId id, const char* call) {
  if (id.IsNull()) return nullptr;
  if (id.index < sources_.size()) {
    Source& source = sources_[id.index];
    if (source.alive && source.generation == id.generation) return &source;
  }
  Log::Warning(std::string("audio: ") + call + ": the source was destroyed; nothing done.");
  return nullptr;
}

const AudioSystem::Source* AudioSystem::Find(AudioSourceId id) const {
  if (id.IsNull() || id.index >= sources_.size()) return nullptr;
  const Source& source = sources_[id.index];
  return source.alive && source.generation == id.generation ? &source : nullptr;
}

bool AudioSystem::IsValid(AudioSourceId source) const { return Find(source) != nullptr; }

int AudioSystem::SourceCount() const {
  return int(std::count_if(sources_.begin(), sources_.end(), [](const Source& s) { return s.alive; }));
}

void AudioSystem::StopVoices(Source& source) {
  if (source.playing) device_->Stop(source.voice);
  for (const Source::OneShot& shot : source.oneShots) device_->Stop(shot.voice);
  source.oneShots.clear();
  source.playing = false;
  source.voice = kNoVoice;
}

void AudioSystem::DestroySource(AudioSourceId id) {
  Source* source = Find(id, "DestroySource");
  if (!source) return;
  // Voices that may ring out are moved to ringing_ and forgotten by the source before StopVoices
  // runs, which leaves it only a looping run to stop. The volume is folded in: a one-shot of scale
  // 1.5 on a source at 0.5 is kept as 0.75.
  for (Source::OneShot& shot : source->oneShots)
    ringing_.push_back(
        {shot.voice, std::clamp(shot.scale * source->volume, 0.0f, 1.0f), std::move(shot.clip), shot.startFrame});
  source->oneShots.clear();
  // Tests runLoops and not loop, because loop may have been changed after this run began.
  if (source->playing && !source->runLoops) {
    ringing_.push_back({source->voice, source->volume, source->clip, source->startFrame});
    source->playing = false;
    source->voice = kNoVoice;
  }
  StopVoices(*source);
  source->alive = false;
  source->clip.reset();
}

void AudioSystem::SetClip(AudioSourceId id, std::shared_ptr<const AudioClip> clip) {
  Source* source = Find(id, "SetClip");
  // Setting the same clip again keeps the run and the cue.
  if (!source || source->clip == clip) return;
  if (source->playing) {
    device_->Stop(source->voice);
    source->playing = false;
    source->voice = kNoVoice;
  }
  source->cued = 0.0;
  source->clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioSystem::GetClip(AudioSourceId id) const {
  const Source* source = Find(id);
  return source ? source->clip : nullptr;
}

void AudioSystem::StartClip(Source& source, std::uint32_t index, double offset) {
  VoiceStart request;
  request.clip = source.clip;
  request.offset = offset;
  request.volume = Gain(source, 1.0f);
  request.loop = source.loop;
  request.source = int(index);
  // Frozen for the run: the device was told this value, and PositionOf must wrap by the same one.
  source.runLoops = source.loop;
  source.voice = device_->Start(request);
  source.playing = source.voice != kNoVoice;
  source.segmentStart = now_;
  source.segmentOffset = offset;
  source.startFrame = frame_;
}

void AudioSystem::Play(AudioSourceId id) {
  Source* source = Find(id, "Play");
  if (!source) return;
  if (!source->clip) {
    Log::Warning("audio: Play: the source has no clip; nothing played.");
    return;
  }
  // Comes before any change, so a refused Play leaves the running voice and the cue alone.
  if (!AdmitStart(*source->clip, source->playing ? source->voice : kNoVoice)) return;
  // Must be read before the cue is cleared below.
  const double offset = source->playing ? 0.0 : source->cued;
  if (source->playing) device_->Stop(source->voice);
  source->cued = 0.0;
  StartClip(*source, id.index, offset);
}

void AudioSystem::Stop(AudioSourceId id) {
  Source* source = Find(id, "Stop");
  if (!source) return;
  StopVoices(*source);
  source->cued = 0.0;
}

void AudioSystem::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip, float volumeScale) {
  Source* source = Find(id, "PlayOneShot");
  if (!source) return;
  if (!clip) {
    Log::Warning("audio: PlayOneShot: no clip given; nothing played.");
    return;
  }
  if (!clip->IsValid()) return;  // an empty clip plays nothing; nothing to limit either
  if (!AdmitStart(*clip, kNoVoice)) return;
  // A NaN scale counts as 1 and a negative one as 0.
  const float scale = std::isnan(volumeScale) ? 1.0f : std::max(volumeScale, 0.0f);
  // The request takes over clip, and the one-shot's record needs it for the limit checks.
  std::shared_ptr<const AudioClip> kept = clip;
  VoiceStart request;
  request.clip = std::move(clip);
  request.volume = Gain(*source, scale);
  request.source = int(id.index);
  request.oneShot = true;
  const VoiceHandle voice = device_->Start(request);
  if (voice != kNoVoice) source->oneShots.push_back({voice, scale, std::move(kept), frame_});
}

float AudioSystem::GetVolume(AudioSourceId id) const {
  const Source* source = Find(id);
  return source ? source->volume : 0.0f;
}

void AudioSystem::SetVolume(AudioSourceId id, float volume) {
  Source* source = Find(id, "SetVolume");
  if (!source) return;
  if (std::isnan(volume)) {
    Log::Warning("audio: SetVolume: volume is not a number; kept at " + std::to_string(source->volume) + ".");
    return;
  }
  source->volume = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolumes(*source);
}

double AudioSystem::GetPosition(AudioSourceId id) const {
  const Source* source = Find(id);
  if (!source || !source->clip) return 0.0;
  return PositionOf(*source);
}

double AudioSystem::PositionOf(const Source& source) const {
  if (!source.playing) return source.cued;
  const double length = source.clip->Length();
  // With offset 2, start 10 and clock 13 the position is 5; in a clip of 4 seconds that is 1 when
  // looping and 4 when not.
  const double position = source.segmentOffset + (now_ - source.segmentStart);
  // fmod by a zero length would give NaN.
  if (length <= 0.0) return 0.0;
  return source.runLoops ? std::fmod(position, length) : std::min(position, length);
}

void AudioSystem::SetPosition(AudioSourceId id, double seconds) {
  Source* source = Find(id, "SetPosition");
  if (!source) return;
  const double length = source->clip ? source->clip->Length() : 0.0;
  // Without a clip the length is 0, so any position becomes 0.
  const double position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, length) : 0.0;
  if (!source->playing) {
    source->cued = position;
    return;
  }
  device_->Seek(source->voice, position);
  // Restarts the position count from the jump. startFrame stays, as a seek is not a new start
  // under the voice limits.
  source->segmentStart = now_;
  source->segmentOffset = position;
}

bool AudioSystem::IsPlaying(AudioSourceId id) const {
  const Source* source = Find(id);
  return source && source->playing;
}

int AudioSystem::OneShotCount(AudioSourceId id) const {
  const Source* source = Find(id);
  return source ? int(source->oneShots.size()) : 0;
}

bool AudioSystem::GetLoop(AudioSourceId id) const {
  const Source* source = Find(id);
  return source && source->loop;
}

void AudioSystem::SetLoop(AudioSourceId id, bool loop) {
  if (Source* source = Find(id, "SetLoop")) source->loop = loop;
}

}  // namespace engine
