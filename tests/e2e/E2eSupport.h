#pragma once
// Runs the quindle executable and collects what it prints, for end-to-end
// tests. Paths are those of the build that runs the tests.
#include <string>
#include <vector>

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
