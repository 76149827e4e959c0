#include "engine/audio/MixerAudioDevice.h"

#include <SDL.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/audio/internal/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/audio/internal/AudioClipInternal.h"

namespace engine {
namespace {

constexpr int kInitialChannels = 16;
// The slot number of the stream's handles: past any channel.
constexpr std::uint32_t kStreamSlot = 0x7FFFFFFF;

std::uint32_t SlotOf(VoiceHandle handle) { return std::uint32_t(handle & 0xFFFFFFFFu) - 1; }
std::uint32_t GenerationOf(VoiceHandle handle) { return std::uint32_t(handle >> 32); }
VoiceHandle MakeHandle(std::uint32_t slot, std::uint32_t generation) {
  return (VoiceHandle(generation) << 32) | VoiceHandle(slot + 1);
}

int MixVolume(float volume) { return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

#if defined(__linux__)
// The ALSA library prints its own errors on stderr while SDL probes for a
// sound card (eight lines at every start on a machine without one); the
// failure still reaches us through SDL, and our one warning says it. SDL
// loads the library at run time, so we do the same and give it a handler
// that keeps quiet. The library stays loaded, handler and all, for SDL to
// use; without the library there is nothing to quiet.
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&QuietAlsaHandler);
    return set != nullptr;
  }();
  (void)done;
}
#else
void QuietAlsaErrors() {}
#endif

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(const std::string& driver) {
  // A named driver goes through the hint SDL reads when its audio starts
  // (the mixer insists on the subsystem being initialised, which
  // SDL_AudioInit alone does not record). Override beats SDL_AUDIODRIVER;
  // the reset afterwards brings the environment's choice back.
  QuietAlsaErrors();
  if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  const int initResult = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (!driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (initResult != 0) {
    Log::Warning(std::string("audio: cannot start SDL audio (") + SDL_GetError() + "); playing silently.");
    return nullptr;
  }
  std::string missing;
  const audio_internal::MixerLibrary* mix = audio_internal::MixerLibrary::Load(missing);
  if (!mix) {
    Log::Warning("audio: cannot load SDL2_mixer (" + missing + "); playing silently.");
    return nullptr;
  }
  // Ogg support is loaded on demand; without it Ogg clips fail to decode
  // one by one with their own warning, WAV still plays.
  if ((mix->Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::Warning(std::string("audio: SDL2_mixer has no Ogg support (") + SDL_GetError() + "); Ogg clips stay silent.");
  if (mix->OpenAudio(48000, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Warning(std::string("audio: cannot open the sound output (") + SDL_GetError() + "); playing silently.");
    mix->Quit();
    // SDL's audio stays initialised, holding no device: shutting it down here
    // waits about 0.1 s on a machine without sound, on the start path.
    return nullptr;
  }
  auto device = std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice());
  device->mix_ = mix;
  Uint16 format = 0;
  int channels = 0;
  mix->QuerySpec(&device->frequency_, &format, &channels);
  device->frameBytes_ = SDL_AUDIO_BITSIZE(format) / 8 * channels;
  device->channels_.resize(size_t(mix->AllocateChannels(kInitialChannels)));
  const char* current = SDL_GetCurrentAudioDriver();
  Log::Info("audio: sound output open on " + std::string(current ? current : "?") + " at " +
            std::to_string(device->frequency_) + " Hz, " + std::to_string(channels) + " channels.");
  return device;
}

MixerAudioDevice::MixerAudioDevice() = default;

MixerAudioDevice::~MixerAudioDevice() {
  ReleaseStream();
  mix_->HaltChannel(-1);
  for (int i = 0; i < int(channels_.size()); ++i) Release(i);
  for (auto& [id, decoded] : decoded_) mix_->FreeChunk(decoded.chunk);
  decoded_.clear();
  mix_->CloseAudio();
  mix_->Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string MixerAudioDevice::Name() const {
  const char* current = SDL_GetCurrentAudioDriver();
  return std::string("SDL2_mixer: ") + (current ? current : "?");
}

Mix_Chunk* MixerAudioDevice::DecodedChunk(const std::shared_ptr<const AudioClip>& clip) {
  auto found = decoded_.find(clip->Id());
  if (found != decoded_.end()) return found->second.chunk;
  const auto& bytes = AudioClipInternal::EncodedBytes(*clip);
  Mix_Chunk* chunk = mix_->LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
  if (!chunk) {
    Log::Warning("audio: cannot decode clip `" + clip->Name() + "` (" + SDL_GetError() + "); it stays silent.");
  }
  // A failure is remembered as a null chunk, so the warning comes once.
  decoded_[clip->Id()] = Decoded{clip, chunk};
  return chunk;
}

MixerAudioDevice::Channel* MixerAudioDevice::Find(VoiceHandle handle) {
  if (handle == kNoVoice) return nullptr;
  const std::uint32_t slot = SlotOf(handle);
  if (slot >= channels_.size()) return nullptr;
  Channel& channel = channels_[slot];
  return channel.active && channel.generation == GenerationOf(handle) ? &channel : nullptr;
}

const MixerAudioDevice::Channel* MixerAudioDevice::Find(VoiceHandle handle) const {
  return const_cast<MixerAudioDevice*>(this)->Find(handle);
}

// SDL2_mixer plays chunks from their start only; a later start point is a
// second chunk header pointing into the same samples. A looping voice started
// past 0 (music from a random point) plays a rotated copy of the clip, from the
// start point round to just before it, looped by the mixer itself: every
// repeat follows the one before without a gap. The copy costs the clip's
// decoded size again while that voice plays.
bool MixerAudioDevice::PlayOn(int index, double offset, bool loop) {
  Channel& channel = channels_[size_t(index)];
  if (channel.tail) {
    mix_->HaltChannel(index);
    mix_->FreeChunk(channel.tail);
    channel.tail = nullptr;
  }
  channel.rotated.clear();
  channel.rotated.shrink_to_fit();
  const Uint32 frames = channel.full->alen / Uint32(frameBytes_);
  const auto startFrame = Uint32(std::clamp(offset, 0.0, 1e9) * frequency_);
  Mix_Chunk* play = channel.full;
  if (startFrame > 0) {
    if (startFrame >= frames) return false;
    const Uint32 startByte = startFrame * Uint32(frameBytes_);
    const Uint32 usedBytes = frames * Uint32(frameBytes_);
    if (loop) {
      const Uint8* samples = channel.full->abuf;
      channel.rotated.assign(samples + startByte, samples + usedBytes);
      channel.rotated.insert(channel.rotated.end(), samples, samples + startByte);
      channel.tail = mix_->QuickLoad_RAW(channel.rotated.data(), usedBytes);
    } else {
      channel.tail = mix_->QuickLoad_RAW(channel.full->abuf + startByte, usedBytes - startByte);
    }
    if (!channel.tail) return false;
    channel.tail->volume = channel.full->volume;
    play = channel.tail;
  }
  return mix_->PlayChannel(index, play, loop ? -1 : 0) == index;
}

bool MixerAudioDevice::IsStream(VoiceHandle handle) const {
  return handle != kNoVoice && SlotOf(handle) == kStreamSlot && stream_.active &&
         stream_.generation == GenerationOf(handle);
}

bool MixerAudioDevice::IsStreamed(VoiceHandle voice) const { return IsStream(voice); }

size_t MixerAudioDevice::DecodedBytes() const {
  size_t bytes = 0;
  for (const auto& [id, decoded] : decoded_)
    if (decoded.chunk) bytes += decoded.chunk->alen;
  for (const Channel& channel : channels_) bytes += channel.rotated.size();
  return bytes;
}

void MixerAudioDevice::ReleaseStream() {
  if (stream_.music) {
    mix_->HaltMusic();
    mix_->FreeMusic(stream_.music);
  }
  stream_.music = nullptr;
  stream_.active = false;
  stream_.clip.reset();
}

// The mixer reads the clip's file bytes as it plays them (the stream keeps
// the clip alive); a start past 0 and every seek go through the decoder's
// own seeking.
VoiceHandle MixerAudioDevice::StartStream(const VoiceStart& request) {
  const auto& bytes = AudioClipInternal::EncodedBytes(*request.clip);
  Mix_Music* music = mix_->LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
  if (!music) return kNoVoice;
  stream_.music = music;
  stream_.clip = request.clip;
  stream_.loop = request.loop;
  mix_->VolumeMusic(MixVolume(request.volume));
  const double offset = std::clamp(request.offset, 0.0, 1e9);
  if (offset >= request.clip->Length() || mix_->FadeInMusicPos(music, request.loop ? -1 : 1, 0, offset) != 0) {
    ReleaseStream();
    return kNoVoice;
  }
  stream_.active = true;
  ++stream_.generation;
  return MakeHandle(kStreamSlot, stream_.generation);
}

VoiceHandle MixerAudioDevice::Start(const VoiceStart& request) {
  if (!request.clip || !request.clip->IsValid()) return kNoVoice;
  if (!stream_.active && request.clip->Length() > kStreamSeconds) {
    if (const VoiceHandle streamed = StartStream(request); streamed != kNoVoice) return streamed;
    if (request.offset >= request.clip->Length()) return kNoVoice;
  }
  Mix_Chunk* chunk = DecodedChunk(request.clip);
  if (!chunk) return kNoVoice;

  int index = 0;
  while (index < int(channels_.size()) && channels_[size_t(index)].active) ++index;
  if (index == int(channels_.size())) {
    const int got = mix_->AllocateChannels(std::max(kInitialChannels, index * 2));
    if (got <= index) {
      Log::Warning("audio: no mixer channel free for clip `" + request.clip->Name() + "`; it is skipped.");
      return kNoVoice;
    }
    channels_.resize(size_t(got));
  }
  Channel& channel = channels_[size_t(index)];
  channel.clip = request.clip;
  channel.full = chunk;
  channel.loop = request.loop;
  mix_->Volume(index, MixVolume(request.volume));
  if (!PlayOn(index, request.offset, request.loop)) {
    Release(index);
    return kNoVoice;
  }
  channel.active = true;
  ++channel.generation;
  return MakeHandle(std::uint32_t(index), channel.generation);
}

void MixerAudioDevice::Release(int index) {
  Channel& channel = channels_[size_t(index)];
  if (channel.tail) {
    mix_->HaltChannel(index);
    mix_->FreeChunk(channel.tail);
    channel.tail = nullptr;
  }
  channel.rotated.clear();
  channel.rotated.shrink_to_fit();
  channel.active = false;
  channel.full = nullptr;
  channel.clip.reset();
}

void MixerAudioDevice::Stop(VoiceHandle handle) {
  if (IsStream(handle)) {
    ReleaseStream();
    return;
  }
  if (!Find(handle)) return;
  const int index = int(SlotOf(handle));
  mix_->HaltChannel(index);
  Release(index);
}

void MixerAudioDevice::SetVolume(VoiceHandle handle, float volume) {
  if (IsStream(handle)) mix_->VolumeMusic(MixVolume(volume));
  else if (Find(handle)) mix_->Volume(int(SlotOf(handle)), MixVolume(volume));
}

void MixerAudioDevice::Seek(VoiceHandle handle, double offset) {
  if (IsStream(handle)) {
    // Past the end: the voice has nothing left to play.
    if (offset >= stream_.clip->Length() || mix_->SetMusicPosition(std::max(offset, 0.0)) != 0) ReleaseStream();
    return;
  }
  Channel* channel = Find(handle);
  if (!channel) return;
  const int index = int(SlotOf(handle));
  // Past the end: the voice has nothing left to play.
  if (!PlayOn(index, offset, channel->loop)) {
    mix_->HaltChannel(index);
    Release(index);
  }
}

bool MixerAudioDevice::IsVoicePlaying(VoiceHandle handle) const {
  if (IsStream(handle)) return mix_->PlayingMusic() != 0;
  const Channel* channel = Find(handle);
  return channel && mix_->Playing(int(SlotOf(handle))) != 0;
}

void MixerAudioDevice::Update(double) {
  if (stream_.active && mix_->PlayingMusic() == 0) ReleaseStream();
  for (int index = 0; index < int(channels_.size()); ++index) {
    Channel& channel = channels_[size_t(index)];
    if (!channel.active || mix_->Playing(index)) continue;
    Release(index);
  }
  DropUnusedChunks();
}

void MixerAudioDevice::DropUnusedChunks() {
  for (auto it = decoded_.begin(); it != decoded_.end();) {
    if (it->second.clip.expired()) {
      // Every channel holds its clip alive, so an expired clip plays nowhere.
      mix_->FreeChunk(it->second.chunk);
      it = decoded_.erase(it);
    } else {
      ++it;
    }
  }
}

void MixerAudioDevice::StopAll() {
  ReleaseStream();
  mix_->HaltChannel(-1);
  for (int index = 0; index < int(channels_.size()); ++index) Release(index);
}

}  // namespace engine
