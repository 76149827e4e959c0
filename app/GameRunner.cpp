#include "app/GameRunner.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/devtools/AutoplayDriver.h"

using namespace engine;

namespace {

// The scene the game opens with when none is named.
constexpr const char* kStartScene = "Level1";

std::string TimeText() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", Time::timeAsDouble());
  return buf;
}

bool LoadStartScene(Runtime& rt, const AppOptions& o) {
  std::unique_ptr<Scene> scene;
  if (!o.sceneFile.empty()) {
    if (!std::filesystem::exists(o.sceneFile)) {
      std::fprintf(stderr, "quindle: the scene file %s does not exist\n", o.sceneFile.c_str());
      return false;
    }
    scene = SceneLoader::LoadFile(o.sceneFile);
  } else {
    std::string name = o.scene.empty() ? kStartScene : o.scene;
    if (!SceneLoader::Exists(name)) {
      std::fprintf(stderr, "quindle: there is no scene named \"%s\" (looked for %s)\n", name.c_str(),
                   SceneLoader::PathForName(name).c_str());
      return false;
    }
    scene = SceneLoader::LoadByName(name);
  }
  if (!scene) {
    std::fprintf(stderr, "quindle: the start scene could not be loaded (see the lines above)\n");
    return false;
  }
  rt.scenes().SetActiveSceneInternal(std::move(scene));
  return true;
}

int RunHeadless(Runtime& rt, const AppOptions& o, AutoplayDriver* autoplay) {
  const float dt = 1.0f / o.fps;
  const long long frames = o.seconds >= 0 ? static_cast<long long>(std::llround(o.seconds * o.fps)) : -1;
  for (long long f = 0; frames < 0 || f < frames; ++f) {
    rt.Step(dt);
    if (Application* app = Application::Current(); app && app->IsQuitRequested()) break;
    if (autoplay && autoplay->finished()) break;
  }
  if (!autoplay) return 0;
  if (!autoplay->finished()) {
    std::fprintf(stderr, "quindle: autoplay: stopped by --seconds before the level completed\n");
    return AutoplayDriver::kMoveFailed;
  }
  std::fprintf(autoplay->status() == 0 ? stdout : stderr, "%s\n", autoplay->message().c_str());
  return autoplay->status();
}

}  // namespace

int RunGame(const AppOptions& o) {
  LogLevel level = LogLevel::Info;
  Log::ParseLevel(o.logLevel, level);
  Log::SetMinimumLevel(level);

  Runtime rt;
  ServiceOptions services;
  services.prefsPath = o.prefsPath;
  services.usePlayerPrefs = o.prefsPath.empty();
  services.realAudio = !o.headless;
  services.realHaptics = !o.headless;
  services.recordUrls = o.headless;
  EngineServices::Install(rt, services);

  if (o.traceEvents)
    GameEvents::SetTrace([](std::string_view name, const std::string& payload) {
      Log::Info("event " + std::string(name) + "(" + payload + ") at " + TimeText());
    });

  if (!o.inputScript.empty()) {
    if (!std::filesystem::exists(o.inputScript)) {
      std::fprintf(stderr, "quindle: the input script %s does not exist\n", o.inputScript.c_str());
      return 2;
    }
    InputSystem::Current()->AddScript(o.inputScript);
  }

  if (!LoadStartScene(rt, o)) return 1;

  std::unique_ptr<AutoplayDriver> autoplay;
  if (o.autoplay) {
    AutoplayDriver::Options ao;
    ao.solutionPath = o.solutionPath;
    autoplay = std::make_unique<AutoplayDriver>(rt, ao);
  }

  int status = 0;
  if (o.headless) {
    status = RunHeadless(rt, o, autoplay.get());
  } else {
    std::fprintf(stderr, "quindle: the windowed game is not available in this build; run with --headless\n");
    status = 1;
  }
  autoplay.reset();
  GameEvents::SetTrace(nullptr);
  return status;
}
