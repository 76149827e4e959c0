/*
 * Simulates playback without making sound: voices sit in slots, a clock decides when they run out,
 * and each start leaves a record that later events amend. Start fills a slot, appends a record and
 * returns a handle; Stop, SetVolume and Seek resolve that handle through Find and write to the
 * record by its index. The clock moves in Update alone, so everything done between two updates
 * carries the same timestamp.
 */
#include "engine/audio/SilentAudioDevice.h"

#include <algorithm>

namespace engine {
namespace {

// The low half of a handle holds slot + 1, so slot 0 with generation 1 becomes 0x100000001. A low
// half of zero wraps here to 0xFFFFFFFF, which the bounds check in Find turns away.
std::uint32_t SlotOf(VoiceHandle handle) { return std::uint32_t(handle & 0xFFFFFFFFu) - 1; }
std::uint32_t GenerationOf(VoiceHandle handle) { return std::uint32_t(handle >> 32); }
VoiceHandle MakeHandle(std::uint32_t slot, std::uint32_t generation) {
  return (VoiceHandle(generation) << 32) | VoiceHandle(slot + 1);
}

}  // namespace

// Relies on the changes being in time order to stop early. A change stamped exactly `time` already
// counts.
float PlayRecord::VolumeAt(double time) const {
  float v = volume;
  for (const VolumeChange& change : volumeChanges) {
    if (change.time > time) break;
    v = change.volume;
  }
  return v;
}

// A handle outlives its voice: once the slot is reused its generation has moved on, so the old
// handle resolves to null instead of reaching the new sound.
SilentAudioDevice::Voice* SilentAudioDevice::Find(VoiceHandle handle) {
  if (handle == kNoVoice) return nullptr;
  const std::uint32_t slot = SlotOf(handle);
  if (slot >= voices_.size()) return nullptr;
  Voice& voice = voices_[slot];
  return voice.active && voice.generation == GenerationOf(handle) ? &voice : nullptr;
}

const SilentAudioDevice::Voice* SilentAudioDevice::Find(VoiceHandle handle) const {
  return const_cast<SilentAudioDevice*>(this)->Find(handle);
}

VoiceHandle SilentAudioDevice::Start(const VoiceStart& request) {
  if (!request.clip || !request.clip->IsValid() || request.clip->Length() <= 0.0) return kNoVoice;
  // Lowest free slot, like a mixer reusing its channels.
  size_t slot = 0;
  while (slot < voices_.size() && voices_[slot].active) ++slot;
  // Growing the vector can move every voice, so the reference below is taken after this.
  if (slot == voices_.size()) voices_.emplace_back();
  Voice& voice = voices_[slot];
  voice.active = true;
  ++voice.generation;
  voice.clip = request.clip;
  voice.loop = request.loop;
  voice.segmentStart = now_;
  voice.segmentOffset = std::clamp(request.offset, 0.0, request.clip->Length());

  PlayRecord record;
  record.clip = request.clip->Name();
  record.voice = int(slot);
  record.source = request.source;
  record.oneShot = request.oneShot;
  record.loop = request.loop;
  record.offset = voice.segmentOffset;
  record.volume = std::clamp(request.volume, 0.0f, 1.0f);
  record.startTime = now_;
  voice.record = long(plays_.size());
  plays_.push_back(std::move(record));
  return MakeHandle(std::uint32_t(slot), voice.generation);
}

// Drops the clip reference, so callers must read anything they need from the clip beforehand. The
// generation stays; Start raises it on reuse.
void SilentAudioDevice::End(Voice& voice, double time, PlayRecord::End how) {
  if (voice.record >= 0) {
    PlayRecord& record = plays_[size_t(voice.record)];
    record.stopTime = time;
    record.end = how;
  }
  voice.active = false;
  voice.clip.reset();
  voice.record = -1;
}

void SilentAudioDevice::Stop(VoiceHandle handle) {
  if (Voice* voice = Find(handle)) End(*voice, now_, PlayRecord::End::Stopped);
}

void SilentAudioDevice::SetVolume(VoiceHandle handle, float volume) {
  Voice* voice = Find(handle);
  if (!voice || voice->record < 0) return;
  PlayRecord& record = plays_[size_t(voice->record)];
  const float v = std::clamp(volume, 0.0f, 1.0f);
  if (record.VolumeAt(now_) == v) return;  // no change, nothing to write down
  // Several changes within one frame: the last one is what the frame plays.
  if (!record.volumeChanges.empty() && record.volumeChanges.back().time == now_) record.volumeChanges.back().volume = v;
  else record.volumeChanges.push_back({now_, v});
}

// Rebases the segment, so Update measures the remaining time from here; seeking to the clip's end
// lets a non-looping voice finish at the next Update.
void SilentAudioDevice::Seek(VoiceHandle handle, double offset) {
  Voice* voice = Find(handle);
  if (!voice) return;
  voice->segmentStart = now_;
  voice->segmentOffset = std::clamp(offset, 0.0, voice->clip->Length());
  if (voice->record >= 0) plays_[size_t(voice->record)].seeks.push_back({now_, voice->segmentOffset});
}

bool SilentAudioDevice::IsVoicePlaying(VoiceHandle handle) const { return Find(handle) != nullptr; }

void SilentAudioDevice::Update(double now) {
  now_ = std::max(now_, now);
  for (Voice& voice : voices_) {
    if (!voice.active || voice.loop) continue;
    // A 10 s clip started at time 2 from offset 4 ends at 8; an Update at 8.5 still records 8.
    const double end = voice.segmentStart + (voice.clip->Length() - voice.segmentOffset);
    if (end <= now_) End(voice, end, PlayRecord::End::Finished);
  }
}

void SilentAudioDevice::StopAll() {
  for (Voice& voice : voices_)
    if (voice.active) End(voice, now_, PlayRecord::End::Stopped);
}

std::vector<const PlayRecord*> SilentAudioDevice::PlaysOf(const std::string& clipName) const {
  std::vector<const PlayRecord*> out;
  for (const PlayRecord& record : plays_)
    if (record.clip == clipName) out.push_back(&record);
  return out;
}

int SilentAudioDevice::PlayingCount() const {
  return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void SilentAudioDevice::ClearRecord() {
  plays_.clear();
  // The old indices would point at missing or later entries.
  for (Voice& voice : voices_) voice.record = -1;
}

}  // namespace engine
