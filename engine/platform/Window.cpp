/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into the engine's own, with
 * positions in drawable pixels. Open builds up video system, window and context in that order, and
 * Close takes down whatever part of them exists, so it also cleans up after a failed Open. Two
 * pairs of sizes, in window points and in pixels, are refreshed together and give the scale for
 * mouse positions. A third pair remembers the size last reported, so that a change SDL does not
 * announce can still be sent as a resize.
 */
#include "engine/platform/Window.h"

#include "engine/core/LaunchTrace.h"

#include <SDL.h>
#include "engine/render/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/internal/WindowServerSize.h"

namespace engine {

namespace {

SDL_Window* Sdl(void* window) { return static_cast<SDL_Window*>(window); }

// A variable set to the empty string counts as not set.
bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Letters, digits and function keys are mapped by their distance from the first one, so KeyCode
// must list A to Z, Num0 to Num9 and F1 to F12 without gaps: SDLK_c is 2 past SDLK_a and becomes
// Key::A + 2. The keycode follows the keyboard layout, not the position of the key.
Key MapKey(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    // Both enter keys arrive as one Key; the raw keycode in the event still tells them apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    default: return Key::None;
  }
}

MouseButton MapButton(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::X1;
    case SDL_BUTTON_X2: return MouseButton::X2;
    default: return MouseButton::None;
  }
}

}  // namespace

Window::~Window() { Close(); }

// Returns an empty string on success and otherwise the message to show. After a failure nothing
// stays open.
std::string Window::Open(const WindowConfig& config) {
  // Opening again replaces the earlier window; without this its handles would be overwritten and
  // lost.
  Close();
#if defined(__linux__)
  // SDL would quietly fall back to its offscreen driver; a game window that
  // never appears is worse than a clear message. An explicit SDL_VIDEODRIVER
  // (for example "offscreen") is respected.
  if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("SDL_VIDEODRIVER"))
    return "no display available (DISPLAY is not set): run with --headless, or under a virtual display such as xvfb-run";
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("cannot start the video system: ") + SDL_GetError();
  // SDL counts the starts of a subsystem, so Close may quit it only if this start succeeded.
  sdlVideoStarted_ = true;
  LaunchTrace::Mark("video system started");

  // The attributes are global to SDL and outlast a window. They must be complete before
  // SDL_CreateWindow, because the pixel format is chosen there.
  SDL_GL_ResetAttributes();
#if defined(QUINDLE_GLES)
  // The browser's WebGL 2.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // Colours must reach the screen as the materials give them: no sRGB
  // encoding on write.
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);

  // With high DPI allowed the drawable can have more pixels than the window has points, which is
  // why both sizes are kept.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  // The desktop variant covers the screen at its present resolution, with no change of display
  // mode.
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int width = config.width > 0 ? config.width : 1280;
  int height = config.height > 0 ? config.height : 720;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect usable{};
  // The usable bounds leave out areas such as a task bar. If they cannot be had, the window keeps
  // its requested size and SDL centres it.
  if (config.fitToDisplay && !config.fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
      usable.h > 0) {
    FitToArea(usable.w, usable.h, width, height);
    // Centred in the usable area (not the whole screen), with the title bar
    // kept below its top edge.
    x = usable.x + std::max(0, (usable.w - width) / 2);
    // The lower limit on y matters when the window nearly fills the height: centring alone would
    // then leave too little room above the contents.
    y = usable.y + std::max(kFrameHeight - kFrameWidth / 2, (usable.h - height) / 2);
  }
  SDL_Window* window = SDL_CreateWindow(config.title.c_str(), x, y, width, height, flags);
  if (window == nullptr) {
    // The text is copied before Close, whose own SDL calls could replace the last error.
    std::string error = std::string("cannot create the window: ") + SDL_GetError();
    Close();
    return error;
  }
  // Stored before the context is made, so that Close destroys the window if that next step fails.
  window_ = window;
  LaunchTrace::Mark("window made");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    std::string error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    Close();
    return error;
  }
  context_ = context;
  SDL_GL_MakeCurrent(window, context);
  // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
  // vsync_ records what was achieved: it stays false if the driver refuses.
  vsync_ = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  // Set explicitly, since the driver's default may be to wait.
  if (!config.vsync) SDL_GL_SetSwapInterval(0);
  fullscreen_ = config.fullscreen;
#if !defined(QUINDLE_GLES)
  // OpenGL ES 3.0 has no such switch, hence the guard.
  glDisable(GL_FRAMEBUFFER_SRGB);
#endif
  RefreshSizes();
  LaunchTrace::Mark("GL context made");
  // The opening size counts as already reported, so the size checks in PollEvents send only
  // departures from it.
  reportedWidth_ = drawableWidth_;
  reportedHeight_ = drawableHeight_;
  return {};
}

// Shrinks width and height in place, never enlarges them. The smaller of the two ratios is used
// for both sides to keep the shape: 2000 x 1000 in a room of 1000 x 1000 has ratios 0.5 and 1 and
// becomes 1000 x 500.
void Window::FitToArea(int areaWidth, int areaHeight, int& width, int& height) {
  const int roomW = areaWidth - kFrameWidth, roomH = areaHeight - kFrameHeight;
  // Without a positive size and room there is no meaningful ratio; the size is left as it was.
  if (width <= 0 || height <= 0 || roomW <= 0 || roomH <= 0) return;
  if (width <= roomW && height <= roomH) return;
  const double scale = std::min(static_cast<double>(roomW) / width, static_cast<double>(roomH) / height);
  width = std::max(64, static_cast<int>(std::floor(width * scale)));
  // The minimum of 64 takes precedence over the shape: 2000 x 100 in a room of 1000 x 1000 scales
  // to 1000 x 50 and ends as 1000 x 64.
  height = std::max(64, static_cast<int>(std::floor(height * scale)));
}

// Goes in the reverse order of Open: the context needs its window, and both need the video system.
// Each step tests and then clears its own member, so repeated calls and a half-finished Open are
// handled alike.
void Window::Close() {
  if (context_ != nullptr) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(Sdl(window_));
    window_ = nullptr;
  }
  if (sdlVideoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlVideoStarted_ = false;
  }
  drawableWidth_ = drawableHeight_ = windowWidth_ = windowHeight_ = 0;
}

void Window::RefreshSizes() {
  if (window_ == nullptr) return;
  SDL_GetWindowSize(Sdl(window_), &windowWidth_, &windowHeight_);
  SDL_GL_GetDrawableSize(Sdl(window_), &drawableWidth_, &drawableHeight_);
  // SDL's sizes are what it asked for; on X the server says what the window
  // got (a full-screen request without a window manager changes nothing).
  // X has no separate drawable scale: the drawable is the window.
  int w = 0, h = 0;
  // w and h are used only on success; otherwise the two SDL sizes just read stand.
  if (WindowServerSizeInternal(Sdl(window_), w, h)) {
    windowWidth_ = drawableWidth_ = w;
    windowHeight_ = drawableHeight_ = h;
  }
}

// Appends to `out` without clearing it and returns how many events were added. With no window open
// it leaves SDL's queue untouched.
int Window::PollEvents(std::vector<WindowEvent>& out) {
  if (window_ == nullptr) return 0;
  const size_t before = out.size();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Mouse coordinates come in screen points; the engine works in pixels.
    // The ratio is taken per event: a resize earlier in this poll changes it.
    const float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1.0f;
    // The fallback of 1 avoids a division by zero while the size is unknown.
    const float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1.0f;
    WindowEvent ev;
    ev.timestampMs = e.common.timestamp;
    switch (e.type) {
      case SDL_QUIT: ev.type = WindowEventType::Quit; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          ev.type = WindowEventType::FocusLost;
          break;
        }
        // On another display the pixels per point and the DPI may differ
        // while the size in points stays: that is a resize too.
        if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && e.window.event != SDL_WINDOWEVENT_DISPLAY_CHANGED)
          continue;
        // The event gives its size in points, so the pixels are read afresh. Setting the reported
        // size along with the event keeps the check after the loop from sending the same resize
        // twice.
        RefreshSizes();
        ev.type = WindowEventType::Resize;
        ev.width = reportedWidth_ = drawableWidth_;
        ev.height = reportedHeight_ = drawableHeight_;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.type = e.type == SDL_KEYDOWN ? WindowEventType::KeyDown : WindowEventType::KeyUp;
        ev.keycode = e.key.keysym.sym;
        ev.key = MapKey(e.key.keysym.sym);
        // SDL repeats the key-down event while a key is held; this flag separates those from the
        // first press.
        ev.repeat = e.key.repeat != 0;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        ev.button = MapButton(e.button.button);
        // If the window is 800 points wide and its drawable 1600 pixels, sx is 2 and a click at
        // 100 arrives as 200.
        ev.x = e.button.x * sx;
        ev.y = e.button.y * sy;
        // SDL can also produce mouse events from touches. The flag lets a reader of the finger
        // events skip these and not handle one touch twice.
        ev.fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEMOTION:
        ev.type = WindowEventType::MouseMove;
        ev.x = e.motion.x * sx;
        ev.y = e.motion.y * sy;
        ev.dx = e.motion.xrel * sx;
        ev.dy = e.motion.yrel * sy;
        ev.fromTouch = e.motion.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEWHEEL: {
        ev.type = WindowEventType::MouseWheel;
        // With a reversed scroll direction SDL delivers negated values; turning them back gives
        // the wheel the same sign on every setup.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        ev.wheelX = e.wheel.preciseX * flip;
        ev.wheelY = e.wheel.preciseY * flip;
        ev.fromTouch = e.wheel.which == SDL_TOUCH_MOUSEID;
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        ev.type = e.type == SDL_FINGERDOWN ? WindowEventType::FingerDown
                  : e.type == SDL_FINGERUP ? WindowEventType::FingerUp
                                           : WindowEventType::FingerMove;
        ev.fingerId = static_cast<int64_t>(e.tfinger.fingerId);
        // Finger positions arrive normalised to the window.
        ev.x = e.tfinger.x * drawableWidth_;
        // Multiplied by the drawable size directly, not by sy: 0.5 on a drawable 900 pixels high
        // is 450. The movements below are normalised in the same way.
        ev.y = e.tfinger.y * drawableHeight_;
        ev.dx = e.tfinger.dx * drawableWidth_;
        ev.dy = e.tfinger.dy * drawableHeight_;
        ev.pressure = e.tfinger.pressure;
        break;
      // This continue belongs to the while loop: the event is dropped, whereas a break out of the
      // switch leads to push_back.
      default: continue;
    }
    out.push_back(ev);
  }
  // One check per call for a while after SetFullscreen, because the desktop may change the size
  // late or without an event. The event made here has no SDL event behind it, so its timestamp is
  // not filled in.
  if (sizeChecksLeft_ > 0) {
    --sizeChecksLeft_;
    RefreshSizes();
    if (drawableWidth_ != reportedWidth_ || drawableHeight_ != reportedHeight_) {
      WindowEvent ev;
      ev.type = WindowEventType::Resize;
      ev.width = reportedWidth_ = drawableWidth_;
      ev.height = reportedHeight_ = drawableHeight_;
      out.push_back(ev);
    }
  }
  return static_cast<int>(out.size() - before);
}

void Window::SwapBuffers() {
  if (window_ != nullptr) SDL_GL_SwapWindow(Sdl(window_));
}

void Window::MakeCurrent() {
  if (window_ != nullptr) SDL_GL_MakeCurrent(Sdl(window_), static_cast<SDL_GLContext>(context_));
}

// Gives the diagonal DPI of the display the window is on now, so the answer can change when the
// window moves. A closed window, an unknown display or a value of zero or less yields the default.
float Window::Dpi() const {
  if (window_ == nullptr) return kDefaultDpi;
  float diagonal = 0, horizontal = 0, vertical = 0;
  const int display = SDL_GetWindowDisplayIndex(Sdl(window_));
  if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, &horizontal, &vertical) != 0 || diagonal <= 0)
    return kDefaultDpi;
  return diagonal;
}

void Window::SetFullscreen(bool fullscreen) {
  if (window_ == nullptr) {
    Log::Warning("Window: SetFullscreen: the window is not open.");
    return;
  }
  if (SDL_SetWindowFullscreen(Sdl(window_), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("Window: SetFullscreen: ") + SDL_GetError());
    return;
  }
  // Changed only once SDL has accepted the request, so a refusal keeps the old state.
  fullscreen_ = fullscreen;
  // The reported size is deliberately not touched: if the size has already changed here, the next
  // PollEvents sees the difference and sends the resize.
  RefreshSizes();
  // About two seconds of frames for the desktop to answer.
  sizeChecksLeft_ = 120;
}

void Window::SetTitle(const std::string& title) {
  if (window_ != nullptr) SDL_SetWindowTitle(Sdl(window_), title.c_str());
}

bool Window::HasTouchScreen() const { return window_ != nullptr && SDL_GetNumTouchDevices() > 0; }

// Needs this window's context to be current, as glGetString asks whichever context is. A null
// answer becomes "?", and without a context the text is empty.
std::string Window::GlDescription() const {
  if (context_ == nullptr) return {};
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string(version ? version : "?") + " | " + (renderer ? renderer : "?");
}

}  // namespace engine
