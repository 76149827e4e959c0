#pragma once
// EngineServices: installs the engine's services into a Runtime, each one the
// current instance of its kind for as long as the runtime lives: the scene
// loader, input, preferences, audio, haptics and application services.
// The app uses it at start-up; tests use it for a complete engine without a
// window or sound device.
#include <string>

namespace engine {

class Runtime;

struct ServiceOptions {
  // Preferences file; empty: kept in memory only (tests), unless
  // `usePlayerPrefs` asks for the player's default file.
  std::string prefsPath;
  bool usePlayerPrefs = false;
  // Real sound through SDL2_mixer; otherwise the silent, recording device.
  bool realAudio = false;
  // Real rumble; otherwise haptic calls are recorded.
  bool realHaptics = false;
  // Web addresses are recorded instead of opened.
  bool recordUrls = true;
};

class EngineServices {
 public:
  static void Install(Runtime& rt, const ServiceOptions& options = {});
};

}  // namespace engine
