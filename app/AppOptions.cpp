#include "app/AppOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ParseFloat(const char* s, float& out) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (!end || *end != '\0' || end == s) return false;
  out = static_cast<float>(v);
  return true;
}

}  // namespace

std::string AppUsage() {
  return "usage: quindle [options]\n"
         "  --headless            run without a window at a fixed step, as fast as possible\n"
         "  --fps N               frames per second of the fixed step (default 60)\n"
         "  --scene NAME          start scene, from assets/scenes/NAME.json\n"
         "  --scene-file PATH     start scene from a file\n"
         "  --input FILE          play an input script (docs/input-script.md)\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --trace-events        log every game event with its payload and the game time\n"
         "  --prefs PATH          preferences file (default: the player's data folder)\n"
         "  --assets DIR          the game's data folder (default: QUINDLE_ASSETS, else share/quindle/assets\n"
         "                        beside the binary's bin folder, else the source tree it was built from)\n"
         "  --log-level LEVEL     info, warning, error or none (default info)\n"
         "  --window WxH          window size in pixels (default 540x960)\n"
         "  --screenshot PATH     render the frame at --at S to a PNG and exit\n"
         "  --at S                game time of the screenshot (default 0)\n"
         "  --autoplay            play the level by run 0 of its recorded solution\n"
         "  --solution PATH       the solution file autoplay plays the first level from\n"
         "  --audio-record PATH   with --headless: write every sound played (clip, times, volumes) as JSON\n"
         "  --help                this text\n";
}

bool ParseAppOptions(int argc, char** argv, AppOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--trace-events") o.traceEvents = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--fps") {
      if (!value(v)) return false;
      if (!ParseFloat(v, o.fps) || o.fps <= 0 || o.fps > 1000) {
        error = "--fps takes a number of frames per second from 1 to 1000, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseFloat(v, o.seconds) || o.seconds < 0) {
        error = "--seconds takes a non-negative number, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--at") {
      if (!value(v)) return false;
      if (!ParseFloat(v, o.screenshotAt) || o.screenshotAt < 0) {
        error = "--at takes a non-negative number of seconds, not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      unsigned long n = std::strtoul(v, &end, 10);
      if (!end || *end != '\0' || end == v || n > 0xFFFFFFFFul) {
        error = "--seed takes a whole number from 0 to 4294967295, not \"" + std::string(v) + "\"";
        return false;
      }
      o.seed = static_cast<uint32_t>(n);
      o.seedGiven = true;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--scene-file") {
      if (!value(v)) return false;
      o.sceneFile = v;
    } else if (a == "--input") {
      if (!value(v)) return false;
      o.inputScript = v;
    } else if (a == "--prefs") {
      if (!value(v)) return false;
      o.prefsPath = v;
    } else if (a == "--assets") {
      if (!value(v)) return false;
      o.assetsDir = v;
      if (o.assetsDir.empty()) {
        error = "--assets needs a folder";
        return false;
      }
    } else if (a == "--log-level") {
      if (!value(v)) return false;
      o.logLevel = v;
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
    } else if (a == "--solution") {
      if (!value(v)) return false;
      o.solutionPath = v;
    } else if (a == "--audio-record") {
      if (!value(v)) return false;
      o.audioRecordPath = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshotPath = v;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (!o.scene.empty() && !o.sceneFile.empty()) {
    error = "--scene and --scene-file cannot both be given";
    return false;
  }
  if (!o.solutionPath.empty() && !o.autoplay) {
    error = "--solution goes with --autoplay";
    return false;
  }
  if (o.screenshotAt >= 0 && o.screenshotPath.empty()) {
    error = "--at goes with --screenshot";
    return false;
  }
  return true;
}
