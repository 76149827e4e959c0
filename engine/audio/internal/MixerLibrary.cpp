/*
 * Fills a table of SDL2_mixer function pointers, either from functions linked into the web build
 * or by looking each one up in the shared library at run time. Callers get a pointer to one static
 * table that lives as long as the process. A failed run-time load publishes nothing, so a later
 * call starts over from opening the library.
 */
#include "engine/audio/internal/MixerLibrary.h"

#include <SDL.h>

namespace engine::audio_internal {
namespace {

// Debian's (and most systems') name of SDL2_mixer's run-time library.
constexpr const char* kLibraryName = "libSDL2_mixer-2.0.so.0";

// Keeps an error that is already set, so the first missing name is the one reported.
template <class F>
bool Bind(void* library, const char* name, F& out, std::string& error) {
  out = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  if (!out && error.empty()) error = std::string(kLibraryName) + " has no " + name;
  return out != nullptr;
}

}  // namespace

#if defined(__EMSCRIPTEN__)

// The web build links SDL2_mixer in (there are no shared libraries to load).
const MixerLibrary* MixerLibrary::Load(std::string& error) {
  error.clear();
  // Initialised by position: the order must match the member order in MixerLibrary, where a swap
  // between entries of the same type, such as HaltChannel and Playing, would compile unnoticed.
  static const MixerLibrary calls{&Mix_Init,         &Mix_Quit,
                                  &Mix_OpenAudio,    &Mix_CloseAudio,
                                  &Mix_QuerySpec,    &Mix_AllocateChannels,
                                  &Mix_LoadWAV_RW,   &Mix_QuickLoad_RAW,
                                  &Mix_FreeChunk,    &Mix_PlayChannelTimed,
                                  &Mix_HaltChannel,  &Mix_Volume,
                                  &Mix_Playing,      &Mix_LoadMUS_RW,
                                  &Mix_FreeMusic,    &Mix_FadeInMusicPos,
                                  &Mix_HaltMusic,    &Mix_VolumeMusic,
                                  &Mix_PlayingMusic, &Mix_SetMusicPosition};
  return &calls;
}

#else

const MixerLibrary* MixerLibrary::Load(std::string& error) {
  static MixerLibrary calls;
  static bool loaded = false;
  // Returns before `error` is cleared, so success is told by the pointer and not by an empty
  // string.
  if (loaded) return &calls;
  error.clear();
  void* library = SDL_LoadObject(kLibraryName);
  if (!library) {
    error = SDL_GetError();
    return nullptr;
  }
  // Bound into a local copy first, so a partly filled table never reaches the static one.
  MixerLibrary c{};
  // The && chain stops at the first call that cannot be found.
  bool ok =
      Bind(library, "Mix_Init", c.Init, error) && Bind(library, "Mix_Quit", c.Quit, error) &&
      Bind(library, "Mix_OpenAudio", c.OpenAudio, error) && Bind(library, "Mix_CloseAudio", c.CloseAudio, error) &&
      Bind(library, "Mix_QuerySpec", c.QuerySpec, error) &&
      Bind(library, "Mix_AllocateChannels", c.AllocateChannels, error) &&
      Bind(library, "Mix_LoadWAV_RW", c.LoadWAV_RW, error) &&
      Bind(library, "Mix_QuickLoad_RAW", c.QuickLoad_RAW, error) &&
      Bind(library, "Mix_FreeChunk", c.FreeChunk, error) &&
      Bind(library, "Mix_PlayChannelTimed", c.PlayChannelTimed, error) &&
      Bind(library, "Mix_HaltChannel", c.HaltChannel, error) && Bind(library, "Mix_Volume", c.Volume, error) &&
      Bind(library, "Mix_Playing", c.Playing, error) && Bind(library, "Mix_LoadMUS_RW", c.LoadMUS_RW, error) &&
      Bind(library, "Mix_FreeMusic", c.FreeMusic, error) &&
      Bind(library, "Mix_FadeInMusicPos", c.FadeInMusicPos, error) &&
      Bind(library, "Mix_HaltMusic", c.HaltMusic, error) && Bind(library, "Mix_VolumeMusic", c.VolumeMusic, error) &&
      Bind(library, "Mix_PlayingMusic", c.PlayingMusic, error) &&
      Bind(library, "Mix_SetMusicPosition", c.SetMusicPosition, error);
  if (!ok) {
    // Any pointers already bound in `c` die with the library, and `c` is dropped with them.
    SDL_UnloadObject(library);
    return nullptr;
  }
  calls = c;
  loaded = true;
  return &calls;
}

#endif

}  // namespace engine::audio_internal
