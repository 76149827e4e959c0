#pragma once
// LaunchTrace: a timeline of the game's start, one log line a step.
//
// Off unless the environment variable QUINDLE_TRACE_LAUNCH is set (to
// anything but "0") or Enable(true) is called (the game's --trace-launch).
// Each Mark logs "launch: <ms since the program was loaded> ms (+<ms since the
// previous mark>) <step>"; the first also says how much processor time the
// dynamic loader spent before the program's own code ran. Times are wall
// clock, in milliseconds. Any thread may mark (the log is thread-safe); the
// steps of one launch come from the main thread.
#include <string_view>

namespace engine {

class LaunchTrace {
 public:
  static void Enable(bool on);
  static bool Enabled();
  // Logs step `step` when the trace is on; costs one flag test when off.
  static void Mark(std::string_view step);
  // Milliseconds since the program's first static initialiser ran.
  static double ElapsedMs();
};

}  // namespace engine
