#pragma once
// MixerDecoder: SDL2_mixer opened on SDL's dummy driver, for tests that read
// the game's sound files through the decoder the game plays them with. Clips
// come out as interleaved float stereo at 48 kHz, the game's mixing format.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>
#include <vector>

class MixerDecoder {
 public:
  MixerDecoder() {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    Mix_Init(MIX_INIT_OGG);
    open_ = open_ && Mix_OpenAudio(48000, AUDIO_F32SYS, 2, 1024) == 0;
  }
  ~MixerDecoder() {
    if (open_) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  MixerDecoder(const MixerDecoder&) = delete;
  MixerDecoder& operator=(const MixerDecoder&) = delete;

  // False when the output could not open (the tests then skip).
  bool open() const { return open_; }

  // The file's samples; false (and `out` empty) when it does not decode.
  bool Samples(const std::string& path, std::vector<float>& out) const {
    out.clear();
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return false;
    const float* s = reinterpret_cast<const float*>(chunk->abuf);
    out.assign(s, s + chunk->alen / sizeof(float));
    Mix_FreeChunk(chunk);
    return true;
  }

 private:
  bool open_ = false;
};
