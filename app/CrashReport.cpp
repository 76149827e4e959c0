#include "app/CrashReport.h"

#if defined(__EMSCRIPTEN__)

// In a browser a fault stops the module and the page's console shows where;
// there are no signals to catch and no folder beside the store to write to.
std::string CrashReport::ReportPath(const std::string& folder) { return folder + "/quindle-crash.txt"; }
std::string CrashReport::Install(const std::string&, const std::string&) { return {}; }
void CrashReport::SetScene(const std::string&) {}

#else

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/RegularFile.h"

namespace {

// Everything the handler reads is here, written before any crash can use it.
// (The handler must not allocate, so these are fixed buffers.)
char g_reportPath[4096];
char g_header[512];
char g_scene[256] = "(none)";

// write may take only part of the text, so the loop goes on from where it stopped. An error ends
// it quietly, since a crashing process has nowhere to report it.
void WriteText(int fd, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    default: return "a fatal signal";
  }
}

void Report(int fd, int sig, void* const* frames, int count) {
  WriteText(fd, g_header);
  WriteText(fd, "signal: ");
  WriteText(fd, SignalName(sig));
  WriteText(fd, "\nscene: ");
  WriteText(fd, g_scene);
  WriteText(fd, "\nbacktrace:\n");
  backtrace_symbols_fd(frames, count, fd);
}

void OnFatalSignal(int sig) {
  void* frames[32];
  const int count = backtrace(frames, 32);
  WriteText(STDERR_FILENO, "quindle: crashed; report follows\n");
  Report(STDERR_FILENO, sig, frames, count);
  // Never through a link or into a pipe put at the report's name.
  const int fd = engine::RegularFile::OpenForWriting(g_reportPath);
  if (fd >= 0) {
    Report(fd, sig, frames, count);
    close(fd);
    WriteText(STDERR_FILENO, "quindle: the report is in ");
    WriteText(STDERR_FILENO, g_reportPath);
    WriteText(STDERR_FILENO, "\n");
  }
  // The default action now: the process ends by this signal as it would have.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

std::string CrashReport::ReportPath(const std::string& folder) {
  return (std::filesystem::path(folder.empty() ? "." : folder) / "quindle-crash.txt").string();
}

std::string CrashReport::Install(const std::string& folder, const std::string& version) {
  const std::string path = ReportPath(folder);
  std::snprintf(g_reportPath, sizeof g_reportPath, "%s", path.c_str());
  std::snprintf(g_header, sizeof g_header, "Quindle %s crash report\n", version.c_str());
  // Load the unwinder now: the first backtrace call may allocate.
  void* warm[1];
  (void)backtrace(warm, 1);

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) sigaction(sig, &action, nullptr);

  // Only a report we wrote counts: a link at its name is no report.
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular) return {};
  const std::string seen = (std::filesystem::path(path).parent_path() / "quindle-crash.seen.txt").string();
  std::filesystem::rename(path, seen, ec);
  return "The last run crashed; its report is in " + (ec ? path : seen);
}

void CrashReport::SetScene(const std::string& name) { std::snprintf(g_scene, sizeof g_scene, "%s", name.c_str()); }

#endif
