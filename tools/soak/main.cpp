// quindle-soak: the game run headless for a long span of game time under a
// careless, seeded player, checking after every scene change that the engine
// gives back what the scene took (docs/soak.md).
//
//   build/quindle-soak [--seconds S] [--seed N] [--scenes A,B,...]
//                      [--visit MIN,MAX] [--curve FILE.csv] [--assets DIR] [--quiet]
//
// Exit status: 0 when nothing was found, 1 with findings (each one line on
// stderr), 2 for bad arguments. Ctrl-C (SIGINT) or SIGTERM ends the run at
// the next frame with the usual summary, judged on what was played.
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/input/QueuedInputSource.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/Haptics.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameEvents.h"
#include "tools/soak/SoakMonitor.h"
#include "tools/soak/SoakPlayer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Set by SIGINT and SIGTERM; the main loop ends at the next frame.
volatile std::sig_atomic_t g_stopRequested = 0;
extern "C" void RequestStop(int) { g_stopRequested = 1; }

struct Options {
  double seconds = 60;
  uint32_t seed = 1;
  std::vector<std::string> scenes;  // empty: every shipped scene
  double visitMin = 3, visitMax = 40;
  std::string curvePath;
  std::string assets;  // empty: the source tree's
  bool quiet = false;
};

const char* kUsage =
    "usage: quindle-soak [--seconds S] [--seed N] [--scenes A,B,...] [--visit MIN,MAX] [--curve FILE.csv] [--assets DIR] [--quiet]\n"
    "  --seconds S      game time to play (default 60)\n"
    "  --seed N         the player's and the game's random seed (default 1)\n"
    "  --scenes A,B     the scenes to visit (default: Boot, Menu, the tutorials, every level, Outro)\n"
    "  --visit MIN,MAX  seconds of game time a visit lasts before the next scene (default 3,40)\n"
    "  --curve FILE     writes the census and resident memory of every scene change as CSV\n"
    "  --assets DIR     the game's data folder to play (default: the source tree's)\n"
    "  --quiet          no line per scene change\n";

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(out);
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

bool Parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    double d = 0;
    if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, d) || d <= 0 || d > 1e7) return error = "--seconds wants a number of seconds above 0", false;
      o.seconds = d;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, d) || d < 0 || d > 4294967295.0 || d != std::floor(d))
        return error = "--seed wants a whole number from 0 to 4294967295", false;
      o.seed = static_cast<uint32_t>(d);
    } else if (a == "--scenes") {
      if (!value(v)) return false;
      o.scenes = Split(v);
      for (const std::string& s : o.scenes) {
        std::string why;
        if (!SceneLoader::IsValidName(s, &why))
          return error = "--scenes: \"" + s + "\" is refused (" + why + ")", false;
      }
    } else if (a == "--visit") {
      if (!value(v)) return false;
      const auto parts = Split(v);
      double lo = 0, hi = 0;
      if (parts.size() != 2 || !ParseNumber(parts[0], lo) || !ParseNumber(parts[1], hi) || lo <= 0 || hi < lo)
        return error = "--visit wants MIN,MAX seconds with 0 < MIN <= MAX", false;
      o.visitMin = lo;
      o.visitMax = hi;
    } else if (a == "--curve") {
      if (!value(o.curvePath)) return false;
    } else if (a == "--assets") {
      if (!value(o.assets)) return false;
      if (!fs::is_directory(o.assets)) return error = "--assets: no folder " + o.assets, false;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      std::exit(0);
    } else {
      return error = "unknown option " + a, false;
    }
  }
  return true;
}

// Boot, Menu, the tutorials and levels in their order, Outro.
std::vector<std::string> ShippedScenes() {
  std::vector<std::pair<int, std::string>> tutorials, levels;
  for (const auto& entry : fs::directory_iterator(AssetDatabase::Current().root() + "/scenes")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".json") continue;
    for (auto [prefix, list] : {std::pair{"Tutorial", &tutorials}, std::pair{"Level", &levels}}) {
      const std::string p = prefix;
      if (name.rfind(p, 0) == 0 && name.size() > p.size() &&
          name.find_first_not_of("0123456789", p.size()) == std::string::npos)
        list->emplace_back(std::stoi(name.substr(p.size())), name);
    }
  }
  std::sort(tutorials.begin(), tutorials.end());
  std::sort(levels.begin(), levels.end());
  std::vector<std::string> out = {"Boot", "Menu"};
  for (auto& t : tutorials) out.push_back(t.second);
  for (auto& l : levels) out.push_back(l.second);
  out.push_back("Outro");
  return out;
}

// The empty scene between two visits lasts this long: what the last scene
// started on objects that outlive it (a fade, a sound) has ended by then.
constexpr long long kInterludeFrames = 120;
constexpr long long kMaxExtraFrames = 8LL * 60;

// Bytes malloc has handed out and not had back (the resident set also holds
// what it keeps in reserve).
int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

std::string Mib(int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!Parse(argc, argv, o, error)) {
    std::fprintf(stderr, "quindle-soak: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  // Every warning and error line is kept; errors are findings.
  std::mutex logMutex;
  // The first error lines are kept for the summary, the rest counted: the
  // soak's own record may not grow with the length of the run.
  constexpr size_t kKeptErrorLines = 100;
  std::vector<std::string> errorLines;
  size_t errorCount = 0;
  size_t warnings = 0;
  Log::SetSink([&](const LogLine& line) {
    if (line.level == LogLevel::Info) return;
    std::fprintf(stderr, "%s %.2f %s\n", line.level == LogLevel::Error ? "[E]" : "[W]", Time::timeAsDouble(),
                 line.text.c_str());
    std::lock_guard lock(logMutex);
    if (line.level == LogLevel::Error) {
      if (++errorCount <= kKeptErrorLines) errorLines.push_back(line.text);
    } else {
      ++warnings;
    }
  });

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  Random::InitState(o.seed);
  Runtime rt;
  if (!o.assets.empty()) rt.SetAssetsRoot(o.assets);
  ServiceOptions services;  // the store in memory, silent sound, recorded rumble
  EngineServices::Install(rt, services);
  Screen::SetResolution(540, 960);
  Screen::SetDpi(96);
  auto queue = std::make_shared<QueuedInputSource>();
  InputSystem::Current()->AddSource(queue);
  SoakPlayer player(queue, o.seed);

  const std::vector<std::string> scenes = o.scenes.empty() ? ShippedScenes() : o.scenes;
  for (const std::string& s : scenes)
    if (!SceneLoader::Exists(s)) {
      std::fprintf(stderr, "quindle-soak: there is no scene named \"%s\"\n", s.c_str());
      return 2;
    }

  // What the careless player achieved, for the summary.
  struct Tally {
    int removals = 0, completions = 0, restarts = 0, exits = 0, hints = 0;
    void Removal(RemovalTarget*, ReceiverSet&) { ++removals; }
    void Completion() { ++completions; }
    void Restart() { ++restarts; }
    void Exit() { ++exits; }
    void Hint(const LevelObject*) { ++hints; }
  } tally;
  Subscription onRemoval = GameEvents::OnRemovalTargetRemoveTriggered.Listen(&tally, &Tally::Removal);
  Subscription onCompletion = GameEvents::OnLevelCompleteRegistered.Listen(&tally, &Tally::Completion);
  Subscription onRestart = GameEvents::OnLevelRestartTriggered.Listen(&tally, &Tally::Restart);
  Subscription onExit = GameEvents::OnLevelExitManuallyTriggered.Listen(&tally, &Tally::Exit);
  Subscription onHint = GameEvents::OnHintProvided.Listen(&tally, &Tally::Hint);

  bool loaded = false;
  rt.scenes().onSceneLoaded = [&](const Scene&) { loaded = true; };

  SoakMonitor monitor;
  std::ofstream curve;
  if (!o.curvePath.empty()) {
    curve.open(o.curvePath);
    if (!curve) {
      std::fprintf(stderr, "quindle-soak: cannot write %s\n", o.curvePath.c_str());
      return 2;
    }
    curve
        << "game_time,left,warm,objects,components,tweens,tasks,subscriptions,assets_cached,assets_held,rss_kib,heap_kib\n";
  }

  // Warm-up is the first pass over the scenes in order; after it the soak
  // picks them at random, and the game changes scenes on its own too (a
  // level completed, the menu's carousel, the pause menu's way out). Every
  // change goes through the empty scene, where the census is taken.
  const float dt = 1.0f / 60;
  const long long frames = std::llround(o.seconds * 60);
  std::uniform_real_distribution<double> visitLength(o.visitMin, o.visitMax);
  size_t nextInOrder = 0;
  std::set<std::string> visited;
  bool warm = false;
  double visitEnds = 0;
  std::string current;      // the scene being played
  std::string after;        // the scene the interlude leads to
  long long interlude = 0;  // frames of the empty scene still to go
  long long waited = 0;     // frames the interlude was made longer
  std::map<std::string, int> visitsOf;
  long long f = 0;
  int lateLoads = 0;  // loads asked for before a visit ended that came in the interlude

  auto step = [&] {
    rt.Step(dt);
    ++f;
  };
  auto play = [&](const std::string& name) {
    loaded = false;
    if (!rt.scenes().StartScene(name)) return;
    loaded = false;
    current = name;
    visited.insert(name);
    ++visitsOf[name];
    visitEnds = Time::timeAsDouble() + visitLength(player.random());
  };
  // Lets go of the input, leaves `current` for the empty scene and counts.
  auto beginInterlude = [&](std::string next) {
    player.ReleaseAll(Time::timeAsDouble());
    step();  // the releases reach the scene they were pressed in
    loaded = false;
    rt.scenes().StartScene(std::make_unique<Scene>("SoakInterlude"));
    loaded = false;
    after = std::move(next);
    interlude = kInterludeFrames;
  };
  std::string lastKept;
  int64_t firstRss = 0, highestRss = 0, lastRss = 0;
  auto census = [&] {
    const SoakCensus c = SoakMonitor::Take(rt);
    // The counts are compared per set of objects kept across scenes; say
    // when the set changes, since the counts may change with it (the music
    // kept across a restart holds its clip, one asset more held).
    if (!o.quiet && c.kept != lastKept)
      std::printf("          kept across scenes now: %s\n", c.kept.empty() ? "nothing" : c.kept.c_str());
    lastKept = c.kept;
    const int64_t rss = SoakMonitor::ResidentBytes();
    const double now = Time::timeAsDouble();
    // The memory the game holds is judged; the resident size is shown: the
    // allocator keeps freed pages for reuse, so it swings by several MiB on
    // its own over a long run.
    const std::string finding = monitor.Record(current, now, c, HeapInUse(), warm);
    if (warm) {
      if (!firstRss) firstRss = rss;
      highestRss = std::max(highestRss, rss);
      lastRss = rss;
    }
    if (!finding.empty()) std::fprintf(stderr, "quindle-soak: %s\n", finding.c_str());
    if (curve)
      curve << now << ',' << current << ',' << (warm ? 1 : 0) << ',' << c.objects << ',' << c.components << ','
            << c.tweens << ',' << c.tasks << ',' << c.subscriptions << ',' << c.assetsCached << ',' << c.assetsHeld
            << ',' << rss / 1024 << ',' << HeapInUse() / 1024 << '\n';
    if (!o.quiet)
      std::printf(
          "%9.2f after %-10s objects %zu components %zu tweens %d tasks %zu subscriptions %zu assets %zu/%zu "
          "rss %s MiB%s\n",
          now, current.c_str(), c.objects, c.components, c.tweens, c.tasks, c.subscriptions, c.assetsHeld,
          c.assetsCached, Mib(rss).c_str(), warm ? "" : " (warm-up)");
    // The recording devices keep what they heard; a long run forgets it.
    if (AudioSystem* audio = AudioSystem::Current(); audio && audio->Silent()) audio->Silent()->ClearRecord();
    if (Haptics* haptics = Haptics::Current()) haptics->ClearCalls();
  };
  auto pickNext = [&] {
    if (nextInOrder < scenes.size()) return scenes[nextInOrder++];
    return scenes[std::uniform_int_distribution<size_t>(0, scenes.size() - 1)(player.random())];
  };

  play(scenes[nextInOrder++]);
  while (f < frames && !g_stopRequested) {
    if (interlude > 0) {
      step();
      if (loaded) {
        // Something of the scene just left (a delayed call, a fade's end)
        // loaded a scene after all: wait in the empty scene again, then go
        // there.
        loaded = false;
        std::string next = rt.scenes().activeSceneName();
        if (!o.quiet)
          std::printf("%9.2f after %s the game went on to %s by itself\n", Time::timeAsDouble(), current.c_str(),
                      next.c_str());
        ++lateLoads;
        beginInterlude(next);
        continue;
      }
      if (--interlude == 0) {
        // Work in flight when the visit ended (a completed level's last
        // second, a fade on a kept object) may take longer than the
        // interlude: give it up to 8 s more before counting for good.
        if (waited < kMaxExtraFrames && !monitor.Matches(SoakMonitor::Take(rt))) {
          interlude = 60;
          waited += 60;
          continue;
        }
        waited = 0;
        census();
        warm = warm || visited.size() == scenes.size();
        play(after);
      }
      continue;
    }
    if (loaded) {
      // The game went on to another scene by itself: count on the way there.
      loaded = false;
      const std::string next = rt.scenes().activeSceneName();
      beginInterlude(next);
      continue;
    }
    player.Frame(dt, Time::timeAsDouble());
    step();
    if (!loaded && Time::timeAsDouble() >= visitEnds) beginInterlude(pickNext());
  }

  const bool stopped = g_stopRequested != 0;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (stopped) std::printf("soak: stopped by a signal at %.0f s of game time\n", Time::timeAsDouble());

  std::vector<std::string> findings = monitor.findings();
  if (monitor.findingCount() > findings.size())
    findings.push_back("and " + std::to_string(monitor.findingCount() - findings.size()) + " more census findings");
  {
    std::lock_guard lock(logMutex);
    for (const std::string& line : errorLines) findings.push_back("error line: " + line);
    if (errorCount > errorLines.size())
      findings.push_back("and " + std::to_string(errorCount - errorLines.size()) + " more error lines");
  }
#ifndef QUINDLE_SANITIZE
  if (std::string memory = monitor.MemoryFinding(); !memory.empty()) findings.push_back(memory);
#else
  // AddressSanitizer keeps freed blocks in quarantine before reusing them, so
  // the resident size climbs whatever the game does. The census above still
  // counts, and the leak check at exit stands in for the memory curve.
  std::printf("soak: memory is not judged in a sanitizer build\n");
#endif

  if (!warm) findings.push_back("the run ended before warm-up did (every scene once): give it more --seconds");

  const int64_t first = monitor.firstWarmBytes(), highest = monitor.highestWarmBytes(), last = monitor.lastWarmBytes();
  std::printf(
      "soak: %.0f s of game time, seed %u, %zu scene changes over %zu scenes, %llu player actions, %d late loads, %zu warnings\n",
      Time::timeAsDouble(), o.seed, monitor.visits(), visitsOf.size(),
      static_cast<unsigned long long>(player.actions()), lateLoads, warnings);
  std::printf("soak: %d removals, %d levels completed, %d restarts, %d exits to the menu, %d hints\n", tally.removals,
              tally.completions, tally.restarts, tally.exits, tally.hints);
  std::printf("soak: memory in use after warm-up %s MiB, highest %s MiB, last %s MiB, growth %s MiB\n",
              Mib(first).c_str(), Mib(highest).c_str(), Mib(last).c_str(), Mib(monitor.Growth()).c_str());
  std::printf("soak: resident memory after warm-up %s MiB, highest %s MiB, last %s MiB (shown, not judged)\n",
              Mib(firstRss).c_str(), Mib(highestRss).c_str(), Mib(lastRss).c_str());
  for (const std::string& f : findings) std::fprintf(stderr, "quindle-soak: %s\n", f.c_str());
  std::printf("soak: %s\n",
              findings.empty() ? "nothing found" : (std::to_string(findings.size()) + " findings").c_str());
  rt.scenes().onSceneLoaded = nullptr;
  Log::SetSink(nullptr);
  return findings.empty() ? 0 : 1;
}
