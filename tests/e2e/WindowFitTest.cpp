// The game's default window on a small screen: a private virtual display of
// 1366x768 stands in for a laptop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/E2eSupport.h"
#include "support/ScratchFolder.h"

// Runs the game in a real window on a private X server and checks its window size and its timed
// exit. The fixture starts Xvfb before each test, learns the chosen display number through a pipe
// and stops the server afterwards; the tests hand that number to the game as DISPLAY. The size
// test kills the game once the wanted log text appears, while the timing test lets it end by
// itself and checks status and output. Without Xvfb on PATH the tests are skipped.
extern char** environ;

namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin";
  // For "/a:/b" the entries start at 0 and 3; the last one ends at the text's size, 5, so start
  // becomes 6 and the loop stops.
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Spawns `args` with extra environment entries and returns its output up to
// the first line holding `until` (or the end), then kills it.
std::string OutputUntil(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& until) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The inherited DISPLAY is dropped so that the child sees only the one passed in `env`; other
  // inherited variables follow the passed entries.
  std::vector<std::string> envText(env);
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) envText.push_back(*e);
  // Both pointer arrays refer into envText and args, so those must stay unchanged until
  // posix_spawn returns, and each array needs its closing null.
  std::vector<char*> envp;
  envp.reserve(envText.size() + 1);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held its own write end open, read could never report end of file after the
  // child exits.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd p{fds[0], POLLIN, 0};
    char buf[4096];
    while (out.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      // The 200 ms limit brings a silent child back to the deadline check.
      if (poll(&p, 1, 200) <= 0) continue;
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    kill(pid, SIGKILL);
    // Reaps the child; until then its process id cannot be reused, so the kill above cannot hit
    // another process.
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return out;
}

class SmallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "no Xvfb on PATH";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      // The write end stays open across execl, so Xvfb inherits it under this number and reports
      // its display there.
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      // Reached only if execl fails. The child must not return into the test runner; its exit
      // closes the pipe, which leaves display_ empty in the parent.
      _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      // Reads single bytes up to the newline: "99\n" gives display_ "99".
      if (read(fds[0], &c, 1) <= 0 || c == '\n') break;
      display_.push_back(c);
    }
    close(fds[0]);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    struct stat st;
    // Waits up to about two seconds (100 times 20 ms) for the server's socket file, then goes on
    // either way.
    for (int i = 0; i < 100 && stat(("/tmp/.X11-unix/X" + display_).c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when server_ may still be -1; kill with
    // -1 would signal every process the user may signal.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  std::string WindowLine(std::vector<std::string> extra) {
    std::vector<std::string> args = {QuindleExe(),
                                     "--scene",
                                     "TestRoom",
                                     "--log-level",
                                     "info",
                                     "--prefs",
                                     ::testing::TempDir() + "quindle_window_fit.prefs"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string out =
        OutputUntil(args, {"DISPLAY=:" + display_, "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, " pixels, ");
    const size_t at = out.find("Window: ");
    // Cuts "Window: 396x704 pixels, " down to "Window: 396x704"; without the marker the whole
    // output comes back, so the failed comparison shows it.
    return at == std::string::npos ? out : out.substr(at, out.find(" pixels", at) - at);
  }

  pid_t server_ = -1;
  std::string display_;
};

// The default 540x960 window was placed partly off a 1366x768 screen.
TEST_F(SmallScreen, DefaultWindowFitsAndAnAskedSizeStays) {
  // 396x704 keeps the 9:16 shape of 540x960 (both 0.5625) and fits under 768 rows; the asked size
  // stays although 960 does not.
  EXPECT_EQ(WindowLine({}), "Window: 396x704");
  EXPECT_EQ(WindowLine({"--window", "540x960"}), "Window: 540x960");
}

// --seconds ends a windowed run too (it used to be read only without a
// window, so a windowed run given it played on until closed): an autoplay cut
// short says so with its own status, as without a window. `timeout` turns a
// run that would never end into status 124.
TEST_F(SmallScreen, WindowedRunEndsAfterItsSeconds) {
  const testsupport::ScratchFolder dir("quindle-windowed-seconds");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--scene", "TestRoom", "--seconds", "1"}, 0, "Window: "},
      {{"--scene", "TestRoom", "--autoplay", "--seconds", "1"},
       5,
       "autoplay: stopped by --seconds before the level completed"},
  };
  for (const Case& c : cases) {
    // env takes the leading NAME=value entries as settings and runs the rest as a command; timeout
    // passes on the game's own status, so 0 and 5 can be compared directly.
    std::vector<std::string> args = {"DISPLAY=:" + display_,
                                     "LIBGL_ALWAYS_SOFTWARE=1",
                                     "SDL_AUDIODRIVER=dummy",
                                     "timeout",
                                     "120",
                                     QuindleExe(),
                                     "--prefs",
                                     dir / "prefs.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = RunProcess("/usr/bin/env", args);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

}  // namespace
