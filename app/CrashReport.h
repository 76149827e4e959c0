#pragma once
// CrashReport: on a fatal signal (segmentation fault, bus error, abort,
// illegal instruction, floating-point trap) the game prints a short backtrace
// on stderr and writes it, with the version and the scene that was playing,
// to "quindle-crash.txt" beside the preferences store; then the signal takes
// its usual course (a core dump where the system keeps them). The next start
// says once where the report is and renames it "quindle-crash.seen.txt".
//
// The handler uses only calls that are safe in a signal handler (open,
// write, the backtrace already loaded at Install), with the texts prepared
// beforehand. Main thread sets it up; any thread's fault is reported.
#include <string>

class CrashReport {
 public:
  // Installs the handlers, reporting into `folder` (the preferences store's
  // folder). Returns the line to say about a report left by the last run, or
  // "" when there is none.
  static std::string Install(const std::string& folder, const std::string& version);
  // The scene playing now, for the report (copied into a fixed buffer).
  static void SetScene(const std::string& name);
  // The file a crash writes.
  static std::string ReportPath(const std::string& folder);
};
