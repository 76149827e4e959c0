#pragma once
// Platform module (see Haptics.h for the overview): application services.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Field.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer };
// Scene files name platforms as the enumeration does ("LinuxPlayer").
template <>
struct EnumNames<RuntimePlatform> {
  static constexpr std::pair<int, const char*> values[] = {{0, "LinuxPlayer"},  {1, "WindowsPlayer"},
                                                           {2, "OSXPlayer"},    {3, "Android"},
                                                           {4, "IPhonePlayer"}, {5, "WebGLPlayer"}};
};

// Facts about the running application and the few settings it changes on
// the machine. Main thread only. The engine owns one (Current()).
class Application {
 public:
  Application();
  // Clears Current() if it points here.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The current runtime's (a service pointer of the runtime); nullptr when
  // none is installed. SetCurrent installs into the current runtime, and
  // without one installs nothing (a warning says so).
  static Application* Current();
  static void SetCurrent(Application* application);

  // The build's version text, e.g. "0.1.0".
  static std::string_view Version();
  // What this build runs on, fixed at compile time.
  static RuntimePlatform Platform();
  // "LinuxPlayer", "Android", ...
  static std::string_view PlatformName(RuntimePlatform platform);
  static std::string_view PlatformName() { return PlatformName(Platform()); }

  // Frames per second the frame loop aims at; 60 at start. A value ≤ 0 means
  // no cap (stored as -1); above 1000 is clamped to 1000.
  int GetTargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int framesPerSecond);

  // Whether the screen may dim and sleep while the game runs; true at start.
  // With SDL video up the change applies at once (screen saver on or off);
  // otherwise it is stored and applied once video starts.
  bool GetScreenSleepAllowed() const { return screenSleepAllowed_; }
  void SetScreenSleepAllowed(bool allowed);

  // Back button (Escape on desktop, back on Android). The program's frame
  // loop (app/, the soak player) sets the pressed flag for the frame in which
  // the button arrived and clears it at the start of the next; the game reads
  // it.
  bool WasBackButtonPressed() const { return backPressed_; }
  void SetBackButtonPressed(bool pressed) { backPressed_ = pressed; }
  // Whether the back button leaves the application; true at start. The game
  // clears it to handle the button itself.
  bool GetBackButtonQuits() const { return backButtonQuits_; }
  void SetBackButtonQuits(bool quits) { backButtonQuits_ = quits; }

  // Asks the frame loop to end after the current frame.
  void RequestQuit() { quitRequested_ = true; }
  bool IsQuitRequested() const { return quitRequested_; }

  // Opens a web address in the system's browser. Only well-formed http and
  // https addresses are opened (scheme in any case, a host, ASCII without
  // spaces or control characters, at most 2048 bytes); anything else is
  // refused with a warning naming the address. The address goes as one
  // argument to the desktop opener, started directly (no shell). Returns
  // whether it was accepted; in recording mode accepted addresses are
  // appended to RecordedUrls() and nothing is started.
  bool OpenURL(std::string_view url);
  // The check OpenURL applies; on refusal `reason` says why.
  static bool IsOpenableWebAddress(std::string_view url, std::string* reason = nullptr);

  void SetUrlRecording(bool recording) { recordUrls_ = recording; }
  bool IsUrlRecording() const { return recordUrls_; }
  const std::vector<std::string>& RecordedUrls() const { return recordedUrls_; }

 private:
  // Right after SDL video starts (SDL turns the screen saver off by default,
  // so the setting is applied again).
  void ApplyScreenSleep() const;
  int targetFrameRate_ = 60;
  bool screenSleepAllowed_ = true;
  bool backPressed_ = false;
  bool backButtonQuits_ = true;
  bool quitRequested_ = false;
  bool recordUrls_ = false;
  std::vector<std::string> recordedUrls_;
};

}  // namespace engine
