/*
 * Creates the engine's services in a fixed sequence and hands each to the runtime, which owns it
 * from then on. A small wrapper makes a service the current one of its kind when built and
 * withdraws it when destroyed. The options choose between real devices and files and the recording
 * or in-memory variants.
 */
#include "engine/platform/EngineServices.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/LaunchTrace.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Haptics.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {

// Owns one service and keeps it installed as the current one while alive.
template <class T>
struct Installed {
  std::unique_ptr<T> service;
  explicit Installed(std::unique_ptr<T> s) : service(std::move(s)) { T::SetCurrent(service.get()); }
  // Runs before the member `service` is destroyed, so Current() never points to a dead object
  // through this wrapper. A service installed later by someone else is left in place.
  ~Installed() {
    // Some services return a pointer from Current(), others a reference; only the matching
    // comparison is compiled.
    if constexpr (std::is_pointer_v<decltype(T::Current())>) {
      if (T::Current() == service.get()) T::SetCurrent(nullptr);
    } else {
      if (&T::Current() == service.get()) T::SetCurrent(nullptr);
    }
  }
};

}  // namespace

// Application and Haptics install themselves into the current runtime, so `rt` has to be the
// current one here.
void EngineServices::Install(Runtime& rt, const ServiceOptions& options) {
  SceneLoader::Install(rt.scenes());
  InputSystem::Install(rt);

  std::unique_ptr<Preferences> prefs;
  // An explicit path wins over usePlayerPrefs.
  if (!options.prefsPath.empty()) prefs = std::make_unique<Preferences>(options.prefsPath);
  else if (options.usePlayerPrefs) prefs = std::make_unique<Preferences>(Preferences::DefaultPath());
  else prefs = std::make_unique<Preferences>();
  // A completion or a settings change is on disk as soon as it is written:
  // a kill or a power cut a moment later loses nothing.
  prefs->SetSaveEachChange(true);
  rt.SetService(std::make_unique<Installed<Preferences>>(std::move(prefs)));
  LaunchTrace::Mark("preferences read");

  auto audio = std::make_unique<AudioSystem>();
  if (options.realAudio) audio->OpenMixerDevice();
  LaunchTrace::Mark("audio service made");
  // Taken before the move; the object itself stays where it is, so the frame hook can keep using
  // this pointer while the runtime holds the service.
  AudioSystem* audioRaw = audio.get();
  rt.SetService(std::make_unique<Installed<AudioSystem>>(std::move(audio)));
  rt.AddFrameHook(FramePhase::Audio, [audioRaw] { audioRaw->Update(Time::unscaledTimeAsDouble()); });

  auto haptics = std::make_unique<Haptics>();
  if (options.realHaptics) haptics->OpenDevice();
  else haptics->SetRecording(true);
  rt.SetService(std::make_unique<Installed<Haptics>>(std::move(haptics)));
  LaunchTrace::Mark("haptics started");

  auto app = std::make_unique<Application>();
  app->SetUrlRecording(options.recordUrls);
  rt.SetService(std::make_unique<Installed<Application>>(std::move(app)));
}

}  // namespace engine
