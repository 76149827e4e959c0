/*
 * Starts a program as a child process, gathers its exit status and printed text, and builds on
 * that to capture single frames of the game. TakeShot writes an input script and a preferences
 * file, runs the game through RunProcess and decodes the PNG into a GameShot, whose regions Mean
 * and Spread then measure. A failed start or decode comes back in the status, output and pixel
 * values, for the calling test to judge.
 */
#include "e2e/E2eSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/render/gl/Png.h"

extern char** environ;

std::vector<std::string> ProcessResult::Lines() const {
  std::vector<std::string> out;
  std::istringstream in(output);
  // getline drops the newline and adds no empty entry after a final one: "a\nb\n" and "a\nb" both
  // give two lines.
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args) {
  ProcessResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // Both streams share one pipe, so one read loop drains them and neither can fill up unread.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of the arguments by this null. The other pointers borrow from exe
  // and args, which outlive the call.
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // read reports the end only once every write end is closed, so the loop below would never finish
  // if the parent kept its own.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return r;
  }
  // Drain the pipe before waitpid: a child that prints more than the pipe holds blocks until
  // someone reads, and would never exit.
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same as one that never started.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double TraceTime(const std::string& line) {
  auto at = line.rfind(") at ");
  if (line.find("event ") == std::string::npos || at == std::string::npos) return -1;
  // Skips the five characters of ") at ". In "event X(a) at 2.5" the match is at 9, so the number
  // is read from 14.
  return std::atof(line.c_str() + at + 5);
}

std::string OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + tool).c_str(), X_OK) == 0) return d + "/" + tool;
  return "";
}

// ---- frames of the game

double Rgb::DistanceTo(const Rgb& o) const {
  return std::sqrt((r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b));
}

Rgb GameShot::Mean(int x0, int y0, int x1, int y1) const {
  Rgb sum;
  long n = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      sum.r += p[0];
      sum.g += p[1];
      sum.b += p[2];
      ++n;
    }
  // A region empty or wholly outside the picture gives black instead of a division by zero.
  if (n == 0) return sum;
  return {sum.r / n, sum.g / n, sum.b / n};
}

int GameShot::Spread(int x0, int y0, int x1, int y1, const Rgb& of) const {
  int most = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Channels count singly: (10, 20, 30) against (12, 20, 25) gives 5, not 7.
      most = std::max({most, static_cast<int>(std::lround(std::fabs(p[0] - of.r))),
                       static_cast<int>(std::lround(std::fabs(p[1] - of.g))),
                       static_cast<int>(std::lround(std::fabs(p[2] - of.b)))});
    }
  return most;
}

GameShot TakeShot(const std::filesystem::path& dir, const std::string& name, const ShotRequest& q) {
  const std::filesystem::path script = dir / (name + ".json"), prefs = dir / (name + ".prefs.json"),
                              png = dir / (name + ".png");
  // The temporary stream closes at the end of the statement, so the script is on disk before the
  // game starts.
  std::ofstream(script) << nlohmann::json{{"events", q.events}}.dump();
  std::ofstream(prefs) << q.prefs.dump();
  std::vector<std::string> args = {"--headless",
                                   "--scene",
                                   q.scene,
                                   "--window",
                                   std::to_string(q.width) + "x" + std::to_string(q.height),
                                   "--input",
                                   script.string(),
                                   "--prefs",
                                   prefs.string(),
                                   "--screenshot",
                                   png.string(),
                                   "--at",
                                   std::to_string(q.at)};
  args.insert(args.end(), q.extraArgs.begin(), q.extraArgs.end());
  const ProcessResult r = RunProcess(QuindleExe(), args);
  GameShot shot;
  shot.status = r.status;
  shot.output = r.output;
  if (r.status != 0) return shot;
  std::string error;
  if (!engine::gl::ReadPng(png.string(), shot.width, shot.height, shot.rgba, &error)) {
    shot.output += "\n" + error;
    // The status is still 0 here; the empty pixels are what make ok() false.
    shot.rgba.clear();
    return shot;
  }
  if (!q.keepAs.empty() && std::getenv("QUINDLE_UPDATE_SCREENSHOTS"))
    std::filesystem::copy_file(png, SourcePath("docs/images/" + q.keepAs + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  return shot;
}

nlohmann::json ClickAt(float t, float x, float yFromTop, int height) {
  // Flips y: 100 from the top of 960 becomes 860 from the bottom.
  return {{"t", t}, {"mouse", "click"}, {"x", x}, {"y", static_cast<float>(height) - yFromTop}};
}
