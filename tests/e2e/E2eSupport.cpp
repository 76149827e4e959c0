/*
 * Runs a child program to its end with stdout and stderr gathered into one string, and picks facts
 * out of such text. RunProcess blocks until the child has closed its output and exited; Lines and
 * TraceTime then work on what it collected.
 */
#include "e2e/E2eSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

std::vector<std::string> ProcessResult::Lines() const {
  std::vector<std::string> out;
  std::istringstream in(output);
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
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  // The child drops its copy of the read end; the parent alone reads.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end before reading. While it stays open, read never
  // reports end of file and the loop below would hang.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return r;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds blocks
  // in write, and would never exit if it were waited for first.
  waitpid(pid, &status, 0);
  // An exit with code 2 gives 2; death by a signal gives -1, the same value as a failed pipe or
  // spawn.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double TraceTime(const std::string& line) {
  auto at = line.rfind(") at ");
  if (line.find("event ") == std::string::npos || at == std::string::npos) return -1;
  // Skips the five characters of ") at ", so "event A(x) at 2.5" gives 2.5. The search runs from
  // the end, so the same text inside the payload does no harm.
  return std::atof(line.c_str() + at + 5);
}

std::string OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((d + "/" + tool).c_str(), X_OK) == 0) return d + "/" + tool;
  return "";
}
