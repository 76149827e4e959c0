// Compiled on its own (CMakeLists.txt): Xlib's header defines macros (None,
// Bool, Status, ...) that must not reach other sources of a unity batch.
#include "engine/platform/internal/WindowServerSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace engine {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using GetAttributes = int (*)(Display*, ::Window, XWindowAttributes*);

// Xlib is found at run time where SDL found it, so that the engine needs no
// link to it (and a build for another video system none of its headers).
GetAttributes LoadGetAttributes() {
  void* lib = SDL_LoadObject("libX11.so.6");
  return lib ? reinterpret_cast<GetAttributes>(SDL_LoadFunction(lib, "XGetWindowAttributes")) : nullptr;
}

}  // namespace

bool WindowServerSizeInternal(SDL_Window* window, int& width, int& height) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  static const GetAttributes get = LoadGetAttributes();
  if (!get) return false;
  XWindowAttributes attributes;
  if (get(info.info.x11.display, info.info.x11.window, &attributes) == 0) return false;
  if (attributes.width < 1 || attributes.height < 1) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

#else

bool WindowServerSizeInternal(SDL_Window*, int&, int&) { return false; }

#endif

}  // namespace engine
