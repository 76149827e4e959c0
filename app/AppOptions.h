#pragma once
// The command line of the quindle executable.
#include <cstdint>
#include <string>

struct AppOptions {
  bool help = false;
  bool headless = false;
  float fps = 60;
  std::string scene;      // --scene NAME
  std::string sceneFile;  // --scene-file PATH
  std::string date;       // --date YYYY-MM-DD, with --scene Daily
  // --make-daily-room YYYY-MM-DD: no game; the helper the game runs to make
  // that day's room in a process of its own (tools/generate/RoomProcess.h).
  std::string makeDailyRoom;
  std::string inputScript;
  float seconds = -1;  // stop after this much game time; < 0: no limit
  bool traceEvents = false;
  bool traceLaunch = false;  // --trace-launch: a timed line per step of the start
  std::string prefsPath;
  std::string assetsDir;
  float debugCrashAt = -1;  // --debug-crash-at S: a segmentation fault at game time S (tests the crash report)  //
                            // --assets DIR: the game's data folder (else QUINDLE_ASSETS, else found beside the binary)
  std::string logLevel = "info";
  int windowWidth = 540;
  int windowHeight = 960;
  bool windowGiven = false;  // --window: the size as asked, not fitted to the display
  std::string screenshotPath;
  float screenshotAt = -1;
  bool autoplay = false;
  // Seed of the shared random generator; headless runs and screenshots use
  // a fixed one unless --seed says otherwise, so they repeat exactly.
  bool seedGiven = false;
  uint32_t seed = 1;
  std::string solutionPath;     // --solution PATH: the file autoplay plays the first level from
  std::string quality;          // --quality low|medium|high; empty: the saved setting, else high
  bool debugDraw = false;       // --debug-draw: the development view (DevelopmentView) on from the start
  int autoplayLevels = 0;       // --autoplay-levels N: scenes autoplay completes before it stops; 0 all
  int autoplayRun = 0;          // --autoplay-run N: the run of the first level's solution autoplay plays
  std::string audioRecordPath;  // --audio-record PATH: the sounds a headless run played, as JSON
};

// The start scene name that opens a day's daily room (--date, else today).
constexpr const char* kDailyScene = "Daily";

// False with `error` set for unknown options or bad values.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error);
std::string AppUsage();
