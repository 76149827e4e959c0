#pragma once
// Runs the quindle executable and collects what it prints, for end-to-end
// tests. Paths are those of the build that runs the tests.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ProcessResult {
  int status = -1;
  std::string output;  // stdout and stderr together
  std::vector<std::string> Lines() const;
};

// Runs `exe` with `args` (no shell: each argument is passed as it is).
ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args);

inline std::string QuindleExe() { return std::string(QUINDLE_BINARY_DIR) + "/quindle"; }
inline std::string SourcePath(const std::string& rel) { return std::string(QUINDLE_SOURCE_DIR) + "/" + rel; }

// The full path of `tool` on PATH; empty when it is not there.
std::string OnPath(const std::string& tool);

// The game time in a trace line "event NAME(...) at T"; -1 when not one.
double TraceTime(const std::string& line);

// One frame of the game as a player sees it, for end-to-end tests: the game
// is run headless on a scene with an input script and a preferences store,
// and the frame at a game time is read back from the PNG it writes. Regions
// are in pixels with the origin at the top left, as in an image viewer.
struct Rgb {
  double r = 0, g = 0, b = 0;
  double DistanceTo(const Rgb& o) const;
};

struct GameShot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string output;  // what the game printed
  int status = -1;

  bool ok() const { return status == 0 && !rgba.empty(); }
  // Mean colour of the pixels in [x0, x1) x [y0, y1).
  Rgb Mean(int x0, int y0, int x1, int y1) const;
  // The largest difference of one channel between any pixel of the region and
  // `of` (0 to 255): how far the region strays from a plain colour.
  int Spread(int x0, int y0, int x1, int y1, const Rgb& of) const;
};

struct ShotRequest {
  std::string scene;
  float at = 1;
  nlohmann::json events = nlohmann::json::array();
  nlohmann::json prefs = nlohmann::json::object();
  int width = 540, height = 960;
  std::vector<std::string> extraArgs;
  // Where the picture is kept when set (docs/images/NAME.png, to look at).
  std::string keepAs;
};

// Runs the game into `dir` (a folder the test made) and reads the frame back.
GameShot TakeShot(const std::filesystem::path& dir, const std::string& name, const ShotRequest& request);

// A click of the left mouse button at a point given top-left as in a picture
// of a `height`-pixel screen (scripts count y from the bottom).
nlohmann::json ClickAt(float t, float x, float yFromTop, int height = 960);
