/*
 * Turns a vibration preset into one rumble on the first SDL haptic device that can play it, or
 * into a list entry while recording is on. Outside recording, Play stays silent until OpenDevice
 * has succeeded. OpenDevice sets device_ and subsystemUp_ together on success, and CloseDevice,
 * which the destructor also runs, undoes both.
 */
#include "engine/platform/Haptics.h"

#include <SDL.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Haptics::Haptics() = default;

Haptics::~Haptics() {
  CloseDevice();
  // Clears the slot only when it still points here, so destroying one instance leaves another
  // installed one in place.
  if (Current() == this) SetCurrent(nullptr);
}

Haptics* Haptics::Current() { return Runtime::CurrentService<Haptics>(); }
void Haptics::SetCurrent(Haptics* haptics) { Runtime::SetCurrentService(haptics, "haptics"); }

// Lengths follow what phones do for the same cues: impacts are a few tens of
// milliseconds, the success cue is longer, the plain vibration is the classic
// long buzz.
HapticPattern Haptics::PatternOf(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::LightImpact: return {0.3f, 20};
    case HapticPreset::MediumImpact: return {0.55f, 35};
    case HapticPreset::Success: return {0.8f, 120};
    case HapticPreset::Vibrate: return {1.0f, 400};
  }
  return {0.0f, 0};
}

std::string_view Haptics::NameOf(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::LightImpact: return "LightImpact";
    case HapticPreset::MediumImpact: return "MediumImpact";
    case HapticPreset::Success: return "Success";
    case HapticPreset::Vibrate: return "Vibrate";
  }
  return "?";
}

bool Haptics::OpenDevice() {
  if (device_) return true;
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    Log::Info(std::string("haptics: no haptic support (") + SDL_GetError() + "); vibration is off.");
    return false;
  }
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    SDL_Haptic* haptic = SDL_HapticOpen(i);
    if (!haptic) continue;
    if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
      device_ = haptic;
      subsystemUp_ = true;
      const char* name = SDL_HapticName(i);
      Log::Info(std::string("haptics: rumble on ") + (name ? name : "device " + std::to_string(i)) + ".");
      return true;
    }
    SDL_HapticClose(haptic);
  }
  // Balances the init above. SDL counts subsystem starts, and subsystemUp_ is still false here, so
  // CloseDevice would not give this one back.
  SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  Log::Info("haptics: no device that can rumble; vibration is off.");
  return false;
}

void Haptics::CloseDevice() {
  // The device is closed before the subsystem that serves it. Both fields are then reset, so a
  // second call does nothing.
  if (device_) SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
  device_ = nullptr;
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  subsystemUp_ = false;
}

void Haptics::Play(HapticPreset preset) {
  const HapticPattern pattern = PatternOf(preset);
  // Recording is checked first, so it wins even with a device open.
  if (recording_) {
    calls_.push_back({preset, pattern});
    return;
  }
  if (!device_) return;
  if (SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(device_), pattern.strength, Uint32(pattern.milliseconds)) != 0)
    Log::Warning(std::string("haptics: ") + std::string(NameOf(preset)) + " failed (" + SDL_GetError() + ").");
}

}  // namespace engine
