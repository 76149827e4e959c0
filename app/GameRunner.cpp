#include "app/GameRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#if defined(__EMSCRIPTEN__)
#include <SDL.h>
#include <emscripten.h>
#endif

#include "app/AudioRecord.h"
#include "app/AssetsLocation.h"
#include "app/CrashReport.h"
#include "app/GeneratorRoomMaker.h"
#include "app/WindowInput.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/LaunchTrace.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/QueuedInputSource.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/platform/Application.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/Window.h"
#include "engine/render/DebugLines.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/UIRenderer.h"
#include "engine/render/gl/Png.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/devtools/AutoplayDriver.h"
#include "game/devtools/DevelopmentView.h"
#include "game/level/DailyRooms.h"
#include "game/level/GameController.h"
#include "game/ui/MenuLevelItem.h"
#include "game/solutions/LevelSolution.h"

using namespace engine;

namespace {

// The scene the game opens with when none is named.
constexpr const char* kStartScene = "Boot";
constexpr const char* kGameFlowTemplate = "resources/GameFlow.json";

std::string TimeText() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", Time::timeAsDouble());
  return buf;
}

// Empty when `path` names a file that can be read; otherwise the line that
// says what it is instead ("the scene file x does not exist", "... is a
// folder, not a file"), so that a folder is not reported as malformed JSON.
std::string FileProblem(const std::string& what, const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return what + " " + path + " does not exist";
  if (ec) return what + " " + path + " cannot be read (" + ec.message() + ")";
  if (status.type() == std::filesystem::file_type::directory) return what + " " + path + " is a folder, not a file";
  if (status.type() != std::filesystem::file_type::regular) return what + " " + path + " is not a regular file";
  return {};
}

bool LoadStartScene(Runtime& rt, const AppOptions& o) {
  std::unique_ptr<Scene> scene;
  if (!o.sceneFile.empty()) {
    if (std::string problem = FileProblem("the scene file", o.sceneFile); !problem.empty()) {
      std::fprintf(stderr, "quindle: %s\n", problem.c_str());
      return false;
    }
    scene = SceneLoader::LoadFile(o.sceneFile);
  } else {
    std::string name = o.scene.empty() ? kStartScene : o.scene;
    std::string why;
    if (!SceneLoader::IsValidName(name, &why)) {
      std::fprintf(stderr, "quindle: the scene name \"%s\" is refused (%s); scenes are names under %s/scenes\n",
                   name.c_str(), why.c_str(), AssetDatabase::Current().root().c_str());
      return false;
    }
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
  rt.scenes().StartScene(std::move(scene));
  return true;
}

// The game controller, with the level list, comes with the boot and menu
// scenes and survives every later load. A run started at a level or a
// tutorial gets one from the same template, so it plays on into the next
// level as the game would.
void EnsureGameController(Runtime& rt) {
  if (rt.scenes().FindObjectOfType<GameController>(true)) return;
  if (!std::filesystem::exists(AssetDatabase::Current().FullPath(kGameFlowTemplate))) return;
  Resources::Instantiate("GameFlow");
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
    return AutoplayDriver::kStoppedEarly;
  }
  std::fprintf(autoplay->status() == 0 ? stdout : stderr, "%s\n", autoplay->message().c_str());
  return autoplay->status();
}

// Where linked programs are kept between runs: beside the preferences a run
// was given (tests and benchmarks aim those into folders of their own), else
// the player's cache folder. Empty when there is none.
std::filesystem::path ProgramCacheFolder(const AppOptions& o) {
#if defined(__EMSCRIPTEN__)
  (void)o;
  return {};
#else
  if (!o.prefsPath.empty()) return std::filesystem::absolute(o.prefsPath).parent_path() / "cache" / "programs";
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "quindle" / "programs";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".cache" / "quindle" / "programs";
  return {};
#endif
}

// Longest game step of a real-time frame: a stall (a window drag, a debugger)
// must not make the game jump.
constexpr double kMaxFrameSeconds = 0.1;

// Opens the window and the renderer; prints the reason and returns false when
// either fails.
bool OpenWindow(Window& window, ForwardRenderer& renderer, const AppOptions& o, bool hidden) {
  WindowConfig config;
  config.title = "Quindle";
  config.width = o.windowWidth;
  config.height = o.windowHeight;
  config.hidden = hidden;
  // The default portrait window fits the screen it opens on (a laptop's
  // 1366x768 cut it off); a size asked for with --window stays as asked.
  config.fitToDisplay = !o.windowGiven && !hidden;
  config.vsync = !hidden;
  if (std::string error = window.Open(config); !error.empty()) {
    std::fprintf(stderr, "quindle: %s\n", error.c_str());
    return false;
  }
  Log::Info("Window: " + std::to_string(window.DrawableWidth()) + "x" + std::to_string(window.DrawableHeight()) +
            " pixels, " + window.GlDescription());
  renderer.SetProgramCacheFolder(ProgramCacheFolder(o));
  if (std::string error = renderer.Initialize(); !error.empty()) {
    std::fprintf(stderr, "quindle: %s\n", error.c_str());
    return false;
  }
  LaunchTrace::Mark("renderer ready");
  // Samples per pixel follow the quality level (which the frame-rate guard
  // may lower).
  renderer.SetMsaaSamples(0);
  return true;
}

void ApplyDrawableSize(Window& window, ForwardRenderer& renderer) {
  Screen::SetResolution(window.DrawableWidth(), window.DrawableHeight());
  Screen::SetDpi(window.Dpi());
  renderer.SetOutputSize(window.DrawableWidth(), window.DrawableHeight());
}

// The frame at game time --at under the fixed step, written to --screenshot.
// The screen an input script sets at its start (docs/input-script.md) wins
// over the window's, as in the headless run of the same script: a scripted
// drag then turns the camera by the same angle.
void ApplyScriptScreen(const ScriptedInputSource* script) {
  if (!script) return;
  for (const InputEvent& e : script->script().events()) {
    if (e.time > 0) break;
    if (e.type != InputEventType::Screen) continue;
    if (e.screenWidth > 0 || e.screenHeight > 0)
      Screen::SetResolution(e.screenWidth > 0 ? e.screenWidth : Screen::width(),
                            e.screenHeight > 0 ? e.screenHeight : Screen::height());
    if (e.dpi >= 0) Screen::SetDpi(e.dpi);
  }
}

int RunScreenshot(Runtime& rt, [[maybe_unused]] Window& window, ForwardRenderer& renderer, const AppOptions& o,
                  const ScriptedInputSource* script) {
  // The picture has exactly the asked size, whatever the desktop made of the
  // window, unless the script names its own screen.
  Screen::SetResolution(o.windowWidth, o.windowHeight);
  Screen::SetDpi(Window::kDefaultDpi);
  ApplyScriptScreen(script);
  renderer.SetOutputSize(Screen::width(), Screen::height());
  renderer.AttachTo(rt);
  const float dt = 1.0f / o.fps;
  const float at = std::max(o.screenshotAt, 0.0f);
  const long long frames = std::max(1LL, static_cast<long long>(std::llround(at * o.fps)));
  // Only the kept frame is drawn; the others would cost time and change nothing.
  renderer.renderEveryFrame = false;
  for (long long f = 0; f < frames; ++f) {
    if (f == frames - 1) renderer.renderEveryFrame = true;
    rt.Step(dt);
  }
  LaunchTrace::Mark("frame drawn");
  const std::vector<uint8_t> pixels = renderer.ReadFrame();
  LaunchTrace::Mark("frame read back");
  std::string error;
  if (!gl::WritePng(o.screenshotPath, renderer.outputWidth(), renderer.outputHeight(), pixels, &error)) {
    std::fprintf(stderr, "quindle: cannot write the screenshot %s: %s\n", o.screenshotPath.c_str(), error.c_str());
    return 1;
  }
  LaunchTrace::Mark("picture written");
  Log::Info("Screenshot: " + o.screenshotPath + " at game time " + TimeText() + ", " +
            std::to_string(renderer.outputWidth()) + "x" + std::to_string(renderer.outputHeight()) + " pixels");
  return 0;
}

// What the frame loop keeps from frame to frame.
struct LoopState {
  AppOptions options;
  AutoplayDriver* autoplay = nullptr;
  InputSystem* input = nullptr;
  Application* app = nullptr;
  std::shared_ptr<QueuedInputSource> queue;
  WindowInput translate;
  std::vector<WindowEvent> events;
  bool control = false;
  bool running = true;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  double wall = 1.0 / 60;     // the first frame has no measured predecessor
  double played = 0;          // game time so far, for --seconds
  bool audioPending = false;  // the sound output opens once the first frame is shown
  bool timeUp = false;
};

int RunWindowed(Runtime& rt, Window& window, ForwardRenderer& renderer, const AppOptions& options,
                AutoplayDriver* autoplayDriver) {
#if defined(__EMSCRIPTEN__)
  // The page runs the frames after this call has handed control back to the
  // browser, and by then its stack is reused: the state the frames keep
  // lives on the heap for the life of the page.
  LoopState& loop = *new LoopState;
#else
  LoopState loop;
#endif
  loop.options = options;
  loop.autoplay = autoplayDriver;
  loop.audioPending = true;
  const AppOptions& o = loop.options;
  AutoplayDriver*& autoplay = loop.autoplay;
  ApplyDrawableSize(window, renderer);
  // The frame is drawn straight into the shown window: no copy to present.
  renderer.SetWindowIsOutput(true);
  renderer.AttachTo(rt);
  InputSystem*& input = loop.input;
  input = InputSystem::Current();
  auto& queue = loop.queue;
  queue = std::make_shared<QueuedInputSource>();
  input->AddSource(queue);
  input->touchSupported = window.HasTouchScreen();
  // The orbit camera turns only under a finger: without a touch screen the
  // held left button plays finger 0.
  input->options().mouseAsTouch = !input->touchSupported;
  rt.clock().fixedStep = false;

  WindowInput& translate = loop.translate;
  std::vector<WindowEvent>& events = loop.events;
  Application*& app = loop.app;
  app = Application::Current();
  bool& control = loop.control;
  bool& running = loop.running;
  auto& last = loop.last;
  double& wall = loop.wall;
  double& played = loop.played;
  bool& timeUp = loop.timeUp;
  // One frame; false once the game is to end.
  auto frame = [&]() -> bool {
    if (app) app->SetBackButtonPressed(false);
    events.clear();
    window.PollEvents(events);
    for (const WindowEvent& e : events) {
      switch (e.type) {
        case WindowEventType::Quit: running = false; break;
        case WindowEventType::Resize:
          ApplyDrawableSize(window, renderer);
          Log::Info("Window: resized to " + std::to_string(window.DrawableWidth()) + "x" +
                    std::to_string(window.DrawableHeight()) + " pixels");
          break;
        case WindowEventType::FocusLost: control = false; break;
        case WindowEventType::KeyDown:
        case WindowEventType::KeyUp:
          if (e.key == Key::LeftControl || e.key == Key::RightControl) control = e.type == WindowEventType::KeyDown;
          if (e.type == WindowEventType::KeyDown && !e.repeat) {
            if (e.key == Key::F11) {
              window.ToggleFullscreen();
              ApplyDrawableSize(window, renderer);
            } else if (e.key == Key::Q && control) {
              running = false;
            } else if (e.key == Key::Escape && app) {
              app->SetBackButtonPressed(true);
              if (app->GetBackButtonQuits()) running = false;
            }
          }
          break;
        default: break;
      }
      if (std::optional<InputEvent> ie = translate.Translate(e, window.DrawableHeight())) queue->Push(*ie);
    }
    if (!running) return false;
    const float dt = static_cast<float>(std::min(wall, kMaxFrameSeconds));
    rt.Step(dt, wall);
    played += dt;
    if (app && app->IsQuitRequested()) return false;
    if (autoplay && autoplay->finished()) return false;
    renderer.Present(window.DrawableWidth(), window.DrawableHeight());
    window.SwapBuffers();
    if (loop.audioPending) {
      // Opening the output takes 10-20 ms (more with a sound server to
      // reach); the window shows the game first.
      LaunchTrace::Mark("first frame shown");
      loop.audioPending = false;
      if (AudioSystem* audio = AudioSystem::Current()) audio->OpenMixerDevice();
      LaunchTrace::Mark("audio started");
    }
    if (o.seconds >= 0 && played >= o.seconds) {
      timeUp = true;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    wall = std::chrono::duration<double>(now - last).count();
    last = now;
#if defined(__EMSCRIPTEN__)
    // A gap this long is a hidden tab or a paused loop, not a slow frame:
    // the frame-rate guard must not take it for one.
    if (wall > 0.5) wall = 1.0 / 60;
#endif
    return true;
  };
#if defined(__EMSCRIPTEN__)
  // The browser runs the frames (one an animation frame); this call never
  // returns, and what the frames use stays where it is on the stack.
  // The frame's captures all refer to objects on the heap.
  static std::function<bool()> webFrame;
  static LoopState* webLoop;
  webFrame = frame;
  webLoop = &loop;
  emscripten_set_main_loop(
      [] {
        if (webFrame()) return;
        emscripten_cancel_main_loop();
        Preferences::Current().Save();
        if (webLoop->autoplay && webLoop->autoplay->finished())
          std::printf("%s\n", webLoop->autoplay->message().c_str());
        Log::Info("Game ended");
      },
      0, 1);
#else
  while (frame()) {
  }
#endif
  Preferences::Current().Save();
  if (!autoplay) return 0;
  if (!autoplay->finished()) {
    if (!timeUp) return 0;  // the player closed the window
    std::fprintf(stderr, "quindle: autoplay: stopped by --seconds before the level completed\n");
    return AutoplayDriver::kStoppedEarly;
  }
  std::fprintf(autoplay->status() == 0 ? stdout : stderr, "%s\n", autoplay->message().c_str());
  return autoplay->status();
}

// --audio-record: the silent device's record, once the run has ended.
int WriteAudioRecordOf(const std::string& path, int status) {
  AudioSystem* audio = AudioSystem::Current();
  std::string error;
  if (!audio || !audio->Silent()) error = "no recording audio device in this run";
  else if (WriteAudioRecord(*audio->Silent(), path, error)) return status;
  std::fprintf(stderr, "quindle: --audio-record: %s\n", error.c_str());
  return status == 0 ? 1 : status;
}

}  // namespace

#if defined(__EMSCRIPTEN__)
// Called by the page when it is hidden and shown again: no frames, and no
// sound, while the player is elsewhere.
extern "C" EMSCRIPTEN_KEEPALIVE void quindle_web_pause() {
  emscripten_pause_main_loop();
  SDL_PauseAudio(1);
}
extern "C" EMSCRIPTEN_KEEPALIVE void quindle_web_resume() {
  SDL_PauseAudio(0);
  emscripten_resume_main_loop();
}
#endif

// The player's quality setting in the preferences store (0 low, 1 medium, 2 high).
constexpr const char* kQualityKey = "GraphicsQuality";

int RunGame(const AppOptions& o) {
  if (o.traceLaunch) LaunchTrace::Enable(true);
  LaunchTrace::Mark("game started");
  LogLevel level = LogLevel::Info;
  Log::ParseLevel(o.logLevel, level);
  Log::SetMinimumLevel(level);

  // Declared before the runtime, so that the scene's GPU copies go while the
  // context is still there; the renderer goes first of all.
  // In the browser the frames run after this call has returned to the page
  // (RunWindowed): there the game's objects are made to last as long as it.
#if defined(__EMSCRIPTEN__)
#define QUINDLE_GAME_OBJECT(Type, name, ...) Type& name = *new Type(__VA_ARGS__)
#else
#define QUINDLE_GAME_OBJECT(Type, name, ...) Type name __VA_OPT__((__VA_ARGS__))
#endif
  QUINDLE_GAME_OBJECT(Window, window);
  // Headless runs and screenshots repeat exactly; play in a window differs
  // from run to run unless a seed is given.
  if (o.seedGiven || o.headless || !o.screenshotPath.empty()) Random::InitState(o.seed);
  QUINDLE_GAME_OBJECT(Runtime, rt);
  const AssetsLocation assets = FindAssets(o.assetsDir);
  if (assets.root.empty()) {
    std::fprintf(stderr, "quindle: the data folder given by %s is not a folder\n", assets.how.c_str());
    return 2;
  }
  rt.SetAssetsRoot(assets.root);
  if (assets.how != "source tree") Log::Info("Assets: " + assets.root + " (" + assets.how + ")");
  QUINDLE_GAME_OBJECT(ForwardRenderer, renderer);
  // The UI draws over every camera, in the window and in screenshots alike;
  // it goes before the renderer.
  QUINDLE_GAME_OBJECT(UIRenderer, ui, renderer);
#undef QUINDLE_GAME_OBJECT
  ui.Install();
  ServiceOptions services;
  services.prefsPath = o.prefsPath;
  services.usePlayerPrefs = o.prefsPath.empty();
  // The windowed game opens its sound output after its first frame
  // (RunWindowed); headless runs and screenshots play silently.
  services.realAudio = false;
  services.realHaptics = !o.headless;
  services.recordUrls = o.headless;
  LaunchTrace::Mark("renderer and UI made");
  EngineServices::Install(rt, services);
  // Fatal signals leave a report beside the store; a report from the last
  // run is said once.
  const std::string crashFolder =
      Preferences::Current().Path().empty() ? std::string() : Preferences::Current().Path().parent_path().string();
  if (std::string said = CrashReport::Install(crashFolder, QUINDLE_VERSION); !said.empty()) Log::Warning(said);
  if (o.debugCrashAt >= 0)
    rt.AddFrameHook(FramePhase::Input, [at = o.debugCrashAt] {
      if (Time::time() >= at) raise(SIGSEGV);
    });
  // Progress counters never go back when two running games save into one
  // store.
  for (const std::string& key : {PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY,
                                 PlayerPrefsConstants::LEVEL_COMPLETED_MAX_INDEX_KEY, std::string("HintReminderSeen")})
    Preferences::Current().KeepLargest(key);

  // The quality level: the option, else the player's saved setting, else high.
  QualityLevel quality = QualityLevel::High;
  if (!o.quality.empty()) QualitySettings::ParseLevel(o.quality, quality);
  else if (Preferences::Current().HasKey(kQualityKey))
    quality = static_cast<QualityLevel>(Preferences::Current().GetInt(kQualityKey, 2));
  QualitySettings::SetLevel(quality);
  DebugLines::SetEnabled(o.debugDraw);
  // F3 (in a window or an input script) turns it on and off.
  std::unique_ptr<DevelopmentView> developmentView = std::make_unique<DevelopmentView>(rt);

  if (o.traceEvents) {
    GameEvents::SetTrace([](std::string_view name, const std::string& payload) {
      Log::Info("event " + std::string(name) + "(" + payload + ") at " + TimeText());
    });
    GameEvents::SetNote([](const std::string& what) { Log::Info(what + " at " + TimeText()); });
  }
  rt.scenes().onSceneLoaded = [trace = o.traceEvents](const Scene& s) {
    CrashReport::SetScene(s.name());
    if (trace) Log::Info("scene " + s.name() + " loaded at " + TimeText());
  };

  // Headless runs and screenshots play on a screen of the window's default
  // dpi (the virtual display's own is not the player's); a script's screen
  // event, applied as it is added, may name another.
  if (o.headless || !o.screenshotPath.empty()) Screen::SetDpi(Window::kDefaultDpi);
  std::shared_ptr<ScriptedInputSource> script;
  if (!o.inputScript.empty()) {
    if (std::string problem = FileProblem("the input script", o.inputScript); !problem.empty()) {
      std::fprintf(stderr, "quindle: %s\n", problem.c_str());
      return 2;
    }
    script = InputSystem::Current()->AddScript(o.inputScript);
  }

  if (!o.solutionPath.empty()) {
    if (std::string problem = FileProblem("the solution file", o.solutionPath); !problem.empty()) {
      std::fprintf(stderr, "quindle: %s\n", problem.c_str());
      return 1;
    }
  }
#ifdef __EMSCRIPTEN__
  rt.SetService<DailyRoomMaker>(std::make_unique<GeneratorRoomMaker>());  // no processes: on the main thread
#else
  // A day's room opened from the menu is made by this executable run as its
  // helper, beside the game.
  std::error_code selfError;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", selfError).string();
  rt.SetService<DailyRoomMaker>(std::make_unique<GeneratorRoomMaker>(self));
#endif
  AppOptions start = o;
  if (o.scene == kDailyScene) {
    // The day's room, made first when this device has not made it yet; its
    // recorded runs drive autoplay.
    const DailyDate day = o.date.empty() ? DailyDate::Today() : *DailyDate::Parse(o.date);
    std::string error;
    if (!DailyRooms::Ensure(day, error)) {
      std::fprintf(stderr, "quindle: the daily room of %s cannot be made: %s\n", day.Text().c_str(), error.c_str());
      return 1;
    }
    start.scene.clear();
    start.sceneFile = DailyRooms::ScenePath(day);
    if (start.solutionPath.empty()) start.solutionPath = DailyRooms::SolutionPath(day);
  }
  // The solution file is read now: a bad one is refused before anything
  // plays (a quote would otherwise be read through first).
  std::shared_ptr<LevelSolution> solution;
  if (!start.solutionPath.empty()) {
    solution = LevelSolution::LoadFile(start.solutionPath, start.solutionPath);
    if (!solution) {
      std::fprintf(stderr, "quindle: the solution file %s cannot be used (see the line above)\n",
                   start.solutionPath.c_str());
      return 1;
    }
    if (o.autoplay && static_cast<size_t>(std::max(0, o.autoplayRun)) >= solution->runs.size()) {
      std::fprintf(stderr, "quindle: the solution file %s has no run %d (it has %zu)\n", start.solutionPath.c_str(),
                   o.autoplayRun, solution->runs.size());
      return 1;
    }
  }
  LaunchTrace::Mark("options applied");
  if (!LoadStartScene(rt, start)) return 1;
  LaunchTrace::Mark("start scene loaded");
  EnsureGameController(rt);
  LaunchTrace::Mark("game flow made");

  std::unique_ptr<AutoplayDriver> autoplay;
  if (o.autoplay) {
    AutoplayDriver::Options ao;
    ao.solutionPath = start.solutionPath;
    ao.solution = solution;
    ao.maxLevels = o.autoplayLevels;
    ao.firstRun = o.autoplayRun;
    autoplay = std::make_unique<AutoplayDriver>(rt, ao);
  }

  int status = 0;
  if (!o.screenshotPath.empty()) {
    // A screenshot needs GL, hence a display: with --headless the window stays
    // hidden (run under xvfb-run on a machine without one).
    status = OpenWindow(window, renderer, o, o.headless) ? RunScreenshot(rt, window, renderer, o, script.get()) : 1;
  } else if (o.headless) {
    status = RunHeadless(rt, o, autoplay.get());
    if (!o.audioRecordPath.empty()) status = WriteAudioRecordOf(o.audioRecordPath, status);
  } else {
    status = OpenWindow(window, renderer, o, false) ? RunWindowed(rt, window, renderer, o, autoplay.get()) : 1;
  }
  autoplay.reset();
  developmentView.reset();
  renderer.Shutdown();
  GameEvents::SetTrace(nullptr);
  LaunchTrace::Mark("game ended");
  return status;
}
