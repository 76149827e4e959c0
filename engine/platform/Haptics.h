#pragma once
// Platform module: services the game asks of the machine it runs on.
// `Application` (version, frame-rate target, platform, screen sleep, back
// button, opening web addresses) and `Haptics` (vibration presets).
// Depends on: the log; SDL2 inside the sources only.
// Configure: both work without any SDL subsystem; Haptics::OpenDevice brings
// up SDL's haptic subsystem when there is a rumble device to drive. Tests
// switch both to recording. See docs/audio.md.
#include <string_view>
#include <vector>

namespace engine {

enum class HapticPreset { LightImpact, MediumImpact, Success, Vibrate };

// One rumble: strength in [0, 1], length in milliseconds.
struct HapticPattern {
  float strength;
  int milliseconds;
};

struct HapticCall {
  HapticPreset preset;
  HapticPattern pattern;
};

// Vibration presets. On a machine with an SDL haptic device that can rumble
// each preset is one rumble of its pattern; without one the calls do nothing.
// In recording mode calls are only written down. Main thread only.
class Haptics {
 public:
  Haptics();
  // Closes the device if one was opened.
  ~Haptics();
  Haptics(const Haptics&) = delete;
  Haptics& operator=(const Haptics&) = delete;

  // The engine's instance (null until the engine sets one). Not owning.
  // The current runtime's (a service pointer of the runtime); nullptr when
  // none is installed. SetCurrent installs into the current runtime, and
  // without one installs nothing (a warning says so).
  static Haptics* Current();
  static void SetCurrent(Haptics* haptics);

  // Opens the first haptic device that can rumble; false (with an
  // information line) when there is none. Nothing stays open on failure.
  bool OpenDevice();
  void CloseDevice();
  bool HasDevice() const { return device_ != nullptr; }

  // The presets: a short light tap, a firmer tap, the "well done" pattern and
  // the platform's plain vibration.
  void LightImpact() { Play(HapticPreset::LightImpact); }
  void MediumImpact() { Play(HapticPreset::MediumImpact); }
  void Success() { Play(HapticPreset::Success); }
  void Vibrate() { Play(HapticPreset::Vibrate); }
  void Play(HapticPreset preset);

  static HapticPattern PatternOf(HapticPreset preset);
  static std::string_view NameOf(HapticPreset preset);

  // Recording: calls are appended to Calls() and nothing rumbles.
  void SetRecording(bool recording) { recording_ = recording; }
  bool IsRecording() const { return recording_; }
  const std::vector<HapticCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  void* device_ = nullptr;  // SDL_Haptic*
  bool subsystemUp_ = false;
  bool recording_ = false;
  std::vector<HapticCall> calls_;
};

}  // namespace engine
