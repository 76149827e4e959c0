#pragma once
// Internal to the audio module: the SDL2_mixer calls MixerAudioDevice makes,
// loaded from the shared library when the first sound output opens instead of
// linked into the executable. SDL2_mixer brings a dozen codec and synthesiser
// libraries with it; loading them costs about 5 ms at every process start,
// which runs without sound (headless games, tests, the solver) never need.
//
// Main thread only. The library stays loaded for the rest of the process.
#include <SDL_mixer.h>

#include <string>

namespace engine::audio_internal {

struct MixerLibrary {
  int (*Init)(int flags);
  void (*Quit)();
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunkSize);
  void (*CloseAudio)();
  int (*QuerySpec)(int* frequency, Uint16* format, int* channels);
  int (*AllocateChannels)(int count);
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops* source, int freeSource);
  Mix_Chunk* (*QuickLoad_RAW)(Uint8* memory, Uint32 length);
  void (*FreeChunk)(Mix_Chunk* chunk);
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks);
  int (*HaltChannel)(int channel);
  int (*Volume)(int channel, int volume);
  int (*Playing)(int channel);
  // The music stream: one long clip decoded as it plays.
  Mix_Music* (*LoadMUS_RW)(SDL_RWops* source, int freeSource);
  void (*FreeMusic)(Mix_Music* music);
  int (*FadeInMusicPos)(Mix_Music* music, int loops, int ms, double position);
  int (*HaltMusic)();
  int (*VolumeMusic)(int volume);
  int (*PlayingMusic)();
  int (*SetMusicPosition)(double position);

  int PlayChannel(int channel, Mix_Chunk* chunk, int loops) const {
    return PlayChannelTimed(channel, chunk, loops, -1);
  }

  // The calls, loaded on the first use; nullptr with `error` saying why when
  // the library or one of its calls cannot be found (then again on each try).
  static const MixerLibrary* Load(std::string& error);
};

}  // namespace engine::audio_internal
