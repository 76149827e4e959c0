#pragma once
// ---------------------------------------------------------------------------
// Platform module: the window, its OpenGL context and the event pump.
//
// Built on SDL2; GL entry points are resolved through libepoxy (on the
// desktop), so any file that calls GL includes engine/render/gl/GlApi.h and
// needs no loader set-up of its own.
// SDL types never appear in these headers: events come out as WindowEvent.
// Start with Window::Open below; the GL layer lives in engine/render/gl/.
// ---------------------------------------------------------------------------
#include <string>
#include <vector>

#include "engine/platform/WindowEvent.h"

namespace engine {

struct WindowConfig {
  std::string title = "Quindle";
  int width = 1280;   // window size in screen points (not pixels on high-DPI)
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;  // desktop full screen (no mode change)
  bool hidden = false;      // never shown: for offscreen rendering and tests
  bool vsync = true;
  // Shrinks the size, keeping its shape, until the window with its title bar
  // fits the usable area of the display it opens on (the screen less task
  // bars and docks), and places it inside that area. The size is never
  // enlarged. For a default size; a size the user asked for stays as asked.
  bool fitToDisplay = false;
};

// One window with an OpenGL 3.3 core context that stays current on the
// thread that opened it. Main thread only. Open and Close are a symmetric
// pair; a failed Open leaves nothing behind.
class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and its context. Returns the empty text on success, or
  // what went wrong, one line, fit to show the user. Without a display (no
  // DISPLAY or WAYLAND_DISPLAY, and no SDL_VIDEODRIVER chosen explicitly) it
  // fails with "no display available (DISPLAY is not set): run with
  // --headless, or under a virtual display such as xvfb-run". Opening an open
  // window closes it first.
  std::string Open(const WindowConfig& config);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }

  // Appends every pending event to `out` (it is not cleared) and returns how
  // many were added. Resize events also update the sizes reported below.
  int PollEvents(std::vector<WindowEvent>& out);

  // Presents the back buffer (waits for the display refresh when vsync is on).
  void SwapBuffers();
  // Makes this window's context current on the calling thread.
  void MakeCurrent();

  // Size of the default framebuffer in pixels: what GL draws into.
  int DrawableWidth() const { return drawableWidth_; }
  int DrawableHeight() const { return drawableHeight_; }
  // Size in screen points; differs from the drawable size on high-DPI screens.
  int WindowWidth() const { return windowWidth_; }
  int WindowHeight() const { return windowHeight_; }
  // Diagonal dots per inch of the window's display; kDefaultDpi when the
  // platform cannot tell (virtual displays).
  float Dpi() const;
  // The dpi of a screen that says nothing of its own: also the one headless
  // runs and screenshots play with, so that a script turns the camera as far
  // as in a window on such a screen.
  static constexpr float kDefaultDpi = 96;

  // Asks for full screen (the desktop's size) or the window back. The
  // desktop may carry it out a few frames later, or not at all (X without a
  // window manager); PollEvents reports a Resize once the size the server
  // gives the window has changed, so lay out on that event, not on the call.
  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
  bool IsFullscreen() const { return fullscreen_; }
  void SetTitle(const std::string& title);
  bool VsyncEnabled() const { return vsync_; }

  // Whether the machine reports a touch screen (SDL touch devices); false
  // when the window is not open.
  bool HasTouchScreen() const;

  // "GL version | renderer" of the context, for the start-up log.
  std::string GlDescription() const;

  // The size `width` x `height` (screen points) shrunk to fit an area of
  // `areaWidth` x `areaHeight` with room for the title bar and borders, in
  // the same shape (to the nearest point); the size itself when it fits.
  // Never smaller than 64 points a side.
  static void FitToArea(int areaWidth, int areaHeight, int& width, int& height);
  // Room kept for what the desktop puts around a window.
  static constexpr int kFrameWidth = 16;
  static constexpr int kFrameHeight = 64;

 private:
  void RefreshSizes();

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  bool sdlVideoStarted_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  // Polls left in which the size is read again after a full-screen change:
  // the desktop's answer comes later, and SDL, which counted it as done,
  // passes no event when it does.
  int sizeChecksLeft_ = 0;
  int reportedWidth_ = 0, reportedHeight_ = 0;  // the sizes of the last Resize
};

}  // namespace engine
