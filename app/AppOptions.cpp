/*
 * Turns the command line into an AppOptions record in two stages. A loop over argv matches each
 * option exactly, checks its value as it is read and stores it. Once the loop is done, a few tests
 * refuse combinations that make no sense together, so the order of the options on the line does
 * not matter. The first problem found ends the parse with a message for the user, and a repeated
 * option keeps its last value. RunGame relies on these checks and does not repeat most of them.
 */
#include "app/AppOptions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/QualitySettings.h"
#include "game/level/DailyDate.h"

namespace {

// The whole text as a finite number from `least` to `most`: "nan", "inf",
// "1e300" and trailing characters are refused, so no run can go on for ever.
bool ParseNumber(const char* s, double least, double most, float& out) {
  // An empty text leaves `end` at `s` with `*end` already zero, so it needs the `end == s` test.
  // NaN compares false with both limits, so only the isfinite test stops it. The limits are
  // checked on the double, before rounding to float, and `out` is untouched on refusal.
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (!end || *end != '\0' || end == s || !std::isfinite(v) || v < least || v > most) return false;
  out = static_cast<float>(v);
  return true;
}

// The longest run --seconds and --at may ask for: about eleven days of game
// time, far beyond any test or recording, and a frame count that fits.
constexpr double kMaxSeconds = 1e6;

}  // namespace

// The limits and defaults here are plain text, tied to nothing in the code. Raising the --fps
// limit of 1000, for example, means changing this text, the ParseNumber call and its error message
// together.
std::string AppUsage() {
  return "usage: quindle [options]\n"
         "  --headless            run without a window at a fixed step, as fast as possible\n"
         "  --fps N               frames per second of the fixed step, 1 to 1000 (default 60)\n"
         "  --scene NAME          start scene, from assets/scenes/NAME.json\n"
         "  --scene-file PATH     start scene from a file\n"
         "  --date YYYY-MM-DD     with --scene Daily: that day's daily room (default today), made when missing\n"
         "  --make-daily-room D   no game: make day D's room and write it to standard output (the game's helper)\n"
         "  --input FILE          play an input script (docs/input-script.md)\n"
         "  --seconds S           stop after S seconds of game time (0 to 1000000)\n"
         "  --seed N              seed of the random generator (headless runs and screenshots use 1)\n"
         "  --trace-events        log every game event with its payload and the game time\n"
         "  --trace-launch        log the time of each step of the start (also QUINDLE_TRACE_LAUNCH=1)\n"
         "  --prefs PATH          preferences file (default: the player's data folder)\n"
         "  --assets DIR          the game's data folder (default: QUINDLE_ASSETS, else share/quindle/assets\n"
         "                        beside the binary's bin folder, else the source tree it was built from)\n"
         "  --log-level LEVEL     info, warning, error or none (default info)\n"
         "  --window WxH          window size in pixels (default 540x960, made smaller to fit the screen)\n"
         "  --screenshot PATH     render the frame at --at S to a PNG and exit\n"
         "  --at S                game time of the screenshot (default 0)\n"
         "  --autoplay            play the level by run 0 of its recorded solution\n"
         "  --solution PATH       the solution file autoplay plays the first level from\n"
         "  --autoplay-levels N   autoplay stops after N scenes (default: the whole list)\n"
         "  --autoplay-run N      autoplay plays run N of the first level's solution (default 0)\n"
         "  --audio-record PATH   with --headless: write every sound played (clip, times, volumes) as JSON\n"
         "  --quality LEVEL       low, medium or high: anti-aliasing and effect cost (default: the saved\n"
         "                        setting \"GraphicsQuality\", else high; the frame-rate guard may lower it)\n"
         "  --debug-draw          start with the development view on: where the blending check's rays end,\n"
         "                        debug lines, L lists the targets (F3 toggles it; docs/devtools.md)\n"
         "  --debug-crash-at S    crash on purpose at game time S (to test the crash report)\n"
         "  --help                this text\n"
         "exit status: 0 a normal end; 1 the start scene or the solution file cannot be loaded (or no\n"
         "  window can open); 2 bad arguments (a missing input script too); with --autoplay: 1 no recorded run to play,\n"
         "  4 a move did not remove its target, 5 --seconds ended the run before the level completed\n";
}

// On false, `o` may already hold the options read before the bad one, and even the refused text
// itself, so the caller must not run with it.
bool ParseAppOptions(int argc, char** argv, AppOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves the loop's own index past it, so the value is not read
    // again as an option. It may start with dashes: "--scene --headless" asks for a scene named
    // "--headless".
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    // A path or name option: an empty text would silently mean the default
    // (the player's own store, the first level), so it is refused.
    auto text = [&](std::string& into) {
      if (!value(v)) return false;
      if (*v == '\0') {
        error = a + " needs a value, not an empty text";
        return false;
      }
      into = v;
      return true;
    };
    // A whole number from `least` (up to 100000) for option `a`.
    auto count = [&](const char* given, long least, int& into) {
      // A number too large for long comes back from strtol as the largest or smallest long, which
      // the range test then refuses. "12abc" fails because `end` stops at the "a".
      char* end = nullptr;
      long n = std::strtol(given, &end, 10);
      if (!end || *end != '\0' || end == given || n < least || n > 100000) {
        error = a + " takes a whole number from " + std::to_string(least) + ", not \"" + std::string(given) + "\"";
        return false;
      }
      into = static_cast<int>(n);
      return true;
    };
    // Parsing goes on after --help, so a bad option later on the line still makes the whole parse
    // fail.
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--trace-events") o.traceEvents = true;
    else if (a == "--trace-launch") o.traceLaunch = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--fps") {
      if (!value(v)) return false;
      // The lower limit of 1 also keeps the step, 1 / fps, finite and no longer than one second.
      if (!ParseNumber(v, 1, 1000, o.fps)) {
        error = "--fps takes a number of frames per second from 1 to 1000, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      // Zero is a real limit, as only a negative value means none: a headless run then steps no
      // frame. At 1000 frames per second the upper limit comes to 1e9 frames.
      if (!ParseNumber(v, 0, kMaxSeconds, o.seconds)) {
        error = "--seconds takes a number of seconds from 0 to 1000000, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!ParseNumber(v, 0, kMaxSeconds, o.screenshotAt)) {
        error = "--at takes a number of seconds from 0 to 1000000, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      unsigned long n = std::strtoul(v, &end, 10);
      // strtoul takes "-1" and wraps it to a huge value, and it skips leading spaces; requiring a
      // digit first refuses both. The cast is needed because isdigit is undefined for negative
      // char values.
      if (!end || *end != '\0' || end == v || !std::isdigit(static_cast<unsigned char>(*v)) || n > 0xFFFFFFFFul) {
        error = "--seed takes a whole number from 0 to 4294967295, not \"" + std::string(v) + "\"";
        return false;
      }
      o.seed = static_cast<uint32_t>(n);
      // Tells "--seed 1" from the default of 1: a windowed run is seeded only when this is set.
      o.seedGiven = true;
    } else if (a == "--scene") {
      if (!text(o.scene)) return false;
    } else if (a == "--make-daily-room") {
      if (!text(o.makeDailyRoom)) return false;
      if (!DailyDate::Parse(o.makeDailyRoom)) {
        error = "--make-daily-room takes a real day written YYYY-MM-DD, not \"" + o.makeDailyRoom + "\"";
        return false;
      }
    } else if (a == "--scene-file") {
      if (!text(o.sceneFile)) return false;
    } else if (a == "--date") {
      if (!text(o.date)) return false;
      // RunGame dereferences the result of parsing this text again without a test, so an invalid
      // date must not get past here.
      if (!DailyDate::Parse(o.date)) {
        error = "--date takes a real day written YYYY-MM-DD (from the year 2000), not \"" + o.date + "\"";
        return false;
      }
    } else if (a == "--input") {
      if (!text(o.inputScript)) return false;
    } else if (a == "--prefs") {
      if (!text(o.prefsPath)) return false;
    } else if (a == "--debug-crash-at") {
      if (!value(v)) return false;
      if (!ParseNumber(v, 0, 1e6, o.debugCrashAt)) {
        error = "--debug-crash-at takes a game time in seconds, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--assets") {
      if (!text(o.assetsDir)) return false;
    } else if (a == "--log-level") {
      if (!value(v)) return false;
      o.logLevel = v;
      // RunGame ignores whether ParseLevel knew the name, so a misspelt level has to be caught
      // here.
      if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error" && o.logLevel != "none") {
        error = "--log-level takes info, warning, error or none, not \"" + o.logLevel + "\"";
        return false;
      }
    } else if (a == "--window") {
      if (!value(v)) return false;
      int w = 0, h = 0;
      char x = 0;
      if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 64 || h < 64 || w > 16384 ||
          h > 16384) {
        error = "--window takes WIDTHxHEIGHT in pixels (64 to 16384), not \"" + std::string(v) + "\"";
        return false;
      }
      o.windowWidth = w;
      o.windowHeight = h;
      // Set even when the size equals the default, so "--window 540x960" is not shrunk to fit the
      // display.
      o.windowGiven = true;
    } else if (a == "--autoplay-run") {
      // Whether the solution has such a run is only known once RunGame has loaded the file, and is
      // checked there.
      if (!value(v) || !count(v, 0, o.autoplayRun)) return false;
    } else if (a == "--autoplay-levels") {
      // Starts at 1 because 0 is the default and stands for the whole list.
      if (!value(v) || !count(v, 1, o.autoplayLevels)) return false;
    } else if (a == "--solution") {
      if (!text(o.solutionPath)) return false;
    } else if (a == "--audio-record") {
      if (!text(o.audioRecordPath)) return false;
    } else if (a == "--quality") {
      if (!text(o.quality)) return false;
      // Used only to test the name; the text is what is kept, and RunGame parses it again.
      engine::QualityLevel level;
      if (!engine::QualitySettings::ParseLevel(o.quality, level)) {
        error = "--quality takes low, medium or high, not \"" + o.quality + "\"";
        return false;
      }
    } else if (a == "--debug-draw") {
      o.debugDraw = true;
    } else if (a == "--screenshot") {
      if (!text(o.screenshotPath)) return false;
    } else {
      // Options are compared whole and there are no bare arguments, so "--fps=30" and a lone scene
      // name both end here.
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (!o.scene.empty() && !o.sceneFile.empty()) {
    error = "--scene and --scene-file cannot both be given";
    return false;
  }
  // Without --scene the name is empty and differs from kDailyScene, so --date alone, or with
  // --scene-file, is refused too.
  if (!o.date.empty() && o.scene != kDailyScene) {
    error = std::string("--date goes with --scene ") + kDailyScene;
    return false;
  }
  if (!o.solutionPath.empty() && !o.autoplay) {
    error = "--solution goes with --autoplay";
    return false;
  }
  // Both fields default to 0, so "--autoplay-run 0" without --autoplay passes as if it had not
  // been given.
  if ((o.autoplayLevels > 0 || o.autoplayRun > 0) && !o.autoplay) {
    error = "--autoplay-levels and --autoplay-run go with --autoplay";
    return false;
  }
  // The default of -1 marks --at as not given, so "--at 0" without --screenshot is still noticed.
  if (o.screenshotAt >= 0 && o.screenshotPath.empty()) {
    error = "--at goes with --screenshot";
    return false;
  }
  return true;
}
