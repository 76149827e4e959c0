/*
 * Measures each mark against a clock reading taken during static initialisation and keeps the
 * previous mark's time in an atomic, so a log line can give total and step.
 */
#include "engine/core/LaunchTrace.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

using WallClock = std::chrono::steady_clock;

// Taken while the program's statics are made, before main: as near to the
// start of the process as the program itself can see.
struct Origin {
  WallClock::time_point wall = WallClock::now();
  double loaderCpuMs = 0;
  Origin() {
#if !defined(__EMSCRIPTEN__)
    timespec cpu{};
    // Stays 0 if the clock cannot be read; 0 s and 12,500,000 ns give 12.5 ms.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) loaderCpuMs = cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
#endif
  }
};
const Origin origin;

bool FromEnvironment() {
  const char* value = std::getenv("QUINDLE_TRACE_LAUNCH");
  return value && *value && std::string_view(value) != "0";
}

std::atomic<bool> enabled{FromEnvironment()};
std::atomic<bool> first{true};
std::atomic<double> previous{0.0};

}  // namespace

// Enable(false) does not silence a trace the environment asks for.
void LaunchTrace::Enable(bool on) { enabled = on || FromEnvironment(); }

bool LaunchTrace::Enabled() { return enabled.load(std::memory_order_relaxed); }

double LaunchTrace::ElapsedMs() {
  return std::chrono::duration<double, std::milli>(WallClock::now() - origin.wall).count();
}

void LaunchTrace::Mark(std::string_view step) {
  if (!Enabled()) return;
  const double now = ElapsedMs();
  // The exchange lets one caller alone see true, so the loader line is logged once even when
  // threads race.
  if (first.exchange(false))
    Log::Info("launch: the dynamic loader took " + std::to_string(std::lround(origin.loaderCpuMs)) +
              " ms of processor time before the game's code ran");
  // Starts at 0, so a first mark at 40 ms shows +40.0 and one at 55 ms then +15.0.
  const double before = previous.exchange(now);
  char line[64];
  std::snprintf(line, sizeof line, "launch: %.1f ms (+%.1f) ", now, now - before);
  Log::Info(line + std::string(step));
}

}  // namespace engine
