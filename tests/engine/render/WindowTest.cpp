/*
 * Checks that engine::Window translates SDL events into engine structs, reports its sizes and
 * state, and fits a default size to the screen. Event tests push a made-up SDL event into SDL's
 * queue, let the shared test window poll it, and look for the resulting engine event by type.
 * Because that window is shared, a test that changes its state has to put it back. The no-display
 * test opens a window of its own under a temporarily altered environment.
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "GlTestContext.h"
#include "engine/platform/Key.h"
#include "engine/platform/Window.h"

using engine::Key;
using engine::WindowEvent;
using engine::WindowEventType;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // A null `value` removes the variable. The old value is copied into a string first, since setenv
  // and unsetenv may invalidate the pointer getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  // Empty when the variable was not set at all, which differs from being set to an empty string;
  // the destructor restores either state.
  std::optional<std::string> old_;
};

class WindowEvents : public testgl::GlTest {
 protected:
  // SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 when the event was
  // queued, 0 when a filter dropped it and a negative value on error.
  std::vector<WindowEvent> Pump(const SDL_Event& event) {
    SDL_Event copy = event;
    EXPECT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    std::vector<WindowEvent> events;
    testgl::SharedWindow().PollEvents(events);
    return events;
  }
  // The result points into `events`, so it is valid only while that vector lives unchanged; after
  // each new Pump the tests look it up again. Searching by type also tolerates unrelated events
  // already in the queue.
  static const WindowEvent* First(const std::vector<WindowEvent>& events, WindowEventType type) {
    for (const auto& e : events)
      if (e.type == type) return &e;
    return nullptr;
  }
};

}  // namespace

TEST(Window, WithoutADisplayOpenFailsWithAHint) {
  // SDL_VIDEODRIVER is cleared too, because it could select a driver that needs no display. The
  // window is declared after these, so it is destroyed before the variables are restored.
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
  engine::Window window;
  EXPECT_EQ(window.Open({}),
            "no display available (DISPLAY is not set): run with --headless, or under a virtual display such as "
            "xvfb-run");
  EXPECT_FALSE(window.IsOpen());
}

TEST(Key, NamesRoundTrip) {
  for (int i = 0; i < static_cast<int>(Key::Count); ++i)
    EXPECT_EQ(engine::KeyCodeFromName(engine::KeyCodeName(static_cast<Key>(i))), static_cast<Key>(i));
  EXPECT_EQ(engine::KeyCodeName(Key::W), "W");
  EXPECT_EQ(engine::KeyCodeName(Key::Num7), "7");
  // A value outside the enum maps to "None", and an unknown name maps to Key::None. Names are case
  // sensitive, so "w" is unknown.
  EXPECT_EQ(engine::KeyCodeName(static_cast<Key>(9999)), "None");
  EXPECT_EQ(engine::KeyCodeFromName("w"), Key::None);
}

TEST_F(WindowEvents, PlatformEventsArriveAsEngineStructsInPixels) {
  engine::Window& window = testgl::SharedWindow();
  const float w = static_cast<float>(window.DrawableWidth()), h = static_cast<float>(window.DrawableHeight());

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_w;
  e.key.repeat = 1;
  auto events = Pump(e);
  const WindowEvent* key = First(events, WindowEventType::KeyDown);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key, Key::W);
  EXPECT_EQ(key->keycode, SDLK_w);
  EXPECT_TRUE(key->repeat);

  // SDL_Event is a union, so it is cleared before each new kind of event; otherwise bytes of the
  // last one would show through as fields of the next.
  e = {};
  e.type = SDL_KEYUP;
  e.key.keysym.sym = SDLK_PAGEUP;  // no engine name: keycode only
  events = Pump(e);
  key = First(events, WindowEventType::KeyUp);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->key, Key::None);
  EXPECT_EQ(key->keycode, SDLK_PAGEUP);

  e = {};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 7;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  e.tfinger.pressure = 1.0f;
  events = Pump(e);
  const WindowEvent* finger = First(events, WindowEventType::FingerDown);
  ASSERT_NE(finger, nullptr);
  EXPECT_EQ(finger->fingerId, 7);
  // SDL gives finger positions as fractions of the window, so they are multiplied by the drawable
  // size: 0.25 of 64 pixels is 16.
  EXPECT_FLOAT_EQ(finger->x, 0.25f * w);
  EXPECT_FLOAT_EQ(finger->y, 0.5f * h);

  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 20;
  // SDL marks mouse events it synthesises from touches with this id, which is where `fromTouch`
  // comes from.
  e.button.which = SDL_TOUCH_MOUSEID;
  events = Pump(e);
  const WindowEvent* mouse = First(events, WindowEventType::MouseDown);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(mouse->button, engine::MouseButton::Right);
  // Mouse positions arrive in window units and are scaled by drawable over window width, so 10
  // becomes 20 on a display with two pixels per unit.
  EXPECT_FLOAT_EQ(mouse->x, 10.0f * w / window.WindowWidth());
  EXPECT_TRUE(mouse->fromTouch);

  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = -2.0f;
  // A flipped wheel reports the opposite sign, so -2 has to arrive as 2.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  events = Pump(e);
  const WindowEvent* wheel = First(events, WindowEventType::MouseWheel);
  ASSERT_NE(wheel, nullptr);
  EXPECT_FLOAT_EQ(wheel->wheelY, 2.0f);

  e = {};
  e.type = SDL_QUIT;
  e.quit.timestamp = 1234;
  events = Pump(e);
  EXPECT_NE(First(events, WindowEventType::Quit), nullptr);
}

TEST_F(WindowEvents, FocusLossArrives) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_NE(First(Pump(e), WindowEventType::FocusLost), nullptr);
  e.window.event = SDL_WINDOWEVENT_MOVED;  // other window events carry nothing
  EXPECT_TRUE(Pump(e).empty());
}

TEST_F(WindowEvents, AMoveToAnotherDisplayIsAResize) {
  // The new display may have other pixels per point and another DPI; the
  // game re-reads both on a resize.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
  const auto events = Pump(e);
  const WindowEvent* resize = First(events, WindowEventType::Resize);
  ASSERT_NE(resize, nullptr);
  // The event's own data fields are zero here, so the expected size can only come from asking the
  // window.
  EXPECT_EQ(resize->width, testgl::SharedWindow().DrawableWidth());
  EXPECT_EQ(resize->height, testgl::SharedWindow().DrawableHeight());
}

TEST_F(WindowEvents, ReportsSizesDpiAndTogglesFullScreen) {
  engine::Window& window = testgl::SharedWindow();
  EXPECT_EQ(window.WindowWidth(), 64);
  EXPECT_EQ(window.DrawableWidth(), 64);  // no high-DPI scaling on a virtual display
  EXPECT_GT(window.Dpi(), 0.0f);
  // epoxy encodes the version as ten times major plus minor, so 33 is OpenGL 3.3, matching the
  // shaders' `#version 330`.
  EXPECT_GE(epoxy_gl_version(), 33);
  EXPECT_FALSE(epoxy_is_desktop_gl() == 0);
  EXPECT_NE(window.GlDescription().find(" | "), std::string::npos);
  window.ToggleFullscreen();
  EXPECT_TRUE(window.IsFullscreen());
  // The second toggle also returns the shared window to windowed mode for later tests.
  window.ToggleFullscreen();
  EXPECT_FALSE(window.IsFullscreen());
}

TEST(Window, DefaultSizeFitsTheUsableArea) {
  struct Case {
    int areaW, areaH;
    int w, h;  // 540x960 fitted
  };
  // Worked example: 768 high leaves 704 after a margin of 64, and 704 * 540 / 960 = 396 wide. In
  // the narrow area, 300 leaves 284 after a margin of 16, and 284 * 960 / 540 = 504.9 is cut to
  // 504.
  const Case cases[] = {
      {1920, 1040, 540, 960},                         // fits as it is
      {1366, 768, 396, 704},                          // the laptop screen that cut it off
      {1366, 728, 373, 664},                          // the same with a task bar
      {800, 600, 301, 536},   {300, 2000, 284, 504},  // a narrow area: the width decides
      {100, 100, 64, 64},                             // never below the smallest window
  };
  for (const Case& c : cases) {
    // FitToArea changes both values in place, so each case starts again from 540x960.
    int w = 540, h = 960;
    engine::Window::FitToArea(c.areaW, c.areaH, w, h);
    EXPECT_EQ(w, c.w) << c.areaW << "x" << c.areaH;
    EXPECT_EQ(h, c.h) << c.areaW << "x" << c.areaH;
  }
}
