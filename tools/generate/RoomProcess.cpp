/*
 * Runs the helper executable with its standard output on a pipe and turns the room it prints into
 * files. Spawn returns a running job; Poll drains the pipe into _buffer and gives whole lines to
 * Line, and when the stream ends it calls Reap for the exit status before parsing and writing the
 * room. RunHelper is the pipe's other end, so its line prefixes must match the ones Line looks
 * for.
 */
#include "tools/generate/RoomProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/generate/RoomFiles.h"

extern char** environ;

GenerateOptions RoomProcess::DailyOptions(const DailyDate& day, const std::string& assets) {
  GenerateOptions o;
  o.difficulty = day.Difficulty();
  o.seed = day.Seed();
  o.name = day.SceneName();
  o.date = day.Text();
  o.assetsRoot = assets;
  o.workers = 1;  // the helper is the game's one extra process
  return o;
}

int RoomProcess::RunHelper(const DailyDate& day, const std::string& assets) {
  GenerateOptions o = DailyOptions(day, assets);
  o.progress = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    // On a pipe stdout is fully buffered, so without this flush the candidate lines would arrive
    // in bulk and the count would stand still.
    std::fflush(stdout);
  };
  const GeneratedRoom room = RoomGenerator::Generate(o);
  if (!room.found) {
    std::printf("error %s\n", room.error.c_str());
    return 4;
  }
  // dump() without an indent keeps the JSON on one line, which the reader needs because it splits
  // at newlines.
  std::printf("room %s\n", RoomFiles::ToJson(room).dump().c_str());
  std::fflush(stdout);
  return 0;
}

std::unique_ptr<RoomProcess> RoomProcess::Spawn(const std::string& helper, const DailyDate& day,
                                                const std::string& assets, const std::string& folder,
                                                std::string& error) {
  int fds[2];
  // Close-on-exec shuts both ends in the helper, while the copy dup2 puts on its standard output
  // stays open. The game closes its own write end after the spawn, or read would never report the
  // end of the stream.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the room maker: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  const std::string date = day.Text();
  std::vector<std::string> args = {helper, "--make-daily-room", date, "--assets", assets};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of args, so args must stay unchanged until posix_spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (failed != 0) {
    ::close(fds[0]);
    error = "the room maker " + helper + " cannot be started: " + std::strerror(failed);
    return nullptr;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  std::unique_ptr<RoomProcess> job(new RoomProcess());
  job->_day = day;
  job->_folder = folder;
  job->_pid = pid;
  job->_fd = fds[0];
  return job;
}

RoomProcess::~RoomProcess() { Reap(true); }

// Closes the pipe and waits for the helper, so that no zombie stays behind; once _pid is -1 a
// further call does nothing. Without kill, a bad exit fills _error, the helper's own error line
// taking precedence over the signal or status.
void RoomProcess::Reap(bool kill) {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  if (_pid <= 0) return;
  if (kill) ::kill(_pid, SIGKILL);
  int status = 0;
  while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
  }
  _pid = -1;
  if (!kill && _status == Status::Running && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) && _error.empty()) {
    _error = !_helperError.empty() ? _helperError
             : WIFSIGNALED(status) ? "the room maker was stopped by signal " + std::to_string(WTERMSIG(status))
                                   : "the room maker ended with status " + std::to_string(WEXITSTATUS(status));
  }
}

void RoomProcess::Line(const std::string& line) {
  if (line.rfind("candidate ", 0) == 0) ++_tried;
  else if (line.rfind("room ", 0) == 0) _room = line.substr(5);
  else if (line.rfind("error ", 0) == 0) _helperError = line.substr(6);
}

DailyRoomJob::Status RoomProcess::Poll() {
  if (_status != Status::Running) return _status;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(_fd, buf, sizeof buf);
    if (n > 0) {
      _buffer.append(buf, static_cast<size_t>(n));
      size_t nl;
      // A read can end inside a line: from "candidate 1: x\ncand" one line is handled and "cand"
      // waits in _buffer for the next read.
      while ((nl = _buffer.find('\n')) != std::string::npos) {
        Line(_buffer.substr(0, nl));
        _buffer.erase(0, nl + 1);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return _status;  // nothing more this frame
    break;                                                                   // the helper closed its end: it is done
  }
  Reap(false);
  if (!_error.empty()) return _status = Status::Failed;
  // With exceptions off, empty or broken text parses to a discarded value, which is_object()
  // refuses, even when the helper exited with 0.
  const nlohmann::json j = nlohmann::json::parse(_room, nullptr, false);
  if (!j.is_object()) {
    _error = "the room maker handed over no room";
    return _status = Status::Failed;
  }
  const GeneratedRoom room = RoomFiles::FromJson(j);
  if (!RoomFiles::Write(_folder, _day.SceneName(), room, _error)) return _status = Status::Failed;
  return _status = Status::Made;
}
