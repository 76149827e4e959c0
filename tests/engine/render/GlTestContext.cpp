/*
 * Gives a test process one hidden window with a GL context, built on first use and kept until
 * exit. Asking for the context's problem, its skippable flag or the window builds the shared
 * state: first the display, which starts an Xvfb if DISPLAY is unset or empty, then the window
 * that connects to it. A failure at either step is kept as text, and the fixtures' set-up turns
 * that text into a skip or a failure. The rest draws frames and compares pixels.
 */
#include "GlTestContext.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"

namespace testgl {

namespace {

// Tries each directory in order and returns the first executable match, or an empty string. The
// last entry has no colon after it, so its end becomes the string's length and the next start
// passes the loop's bound.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string paths = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    std::string candidate = paths.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A private X server for this test process.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    const char* display = std::getenv("DISPLAY");
    // An existing display is used as it is: pid_ stays -1, so Stop() has nothing to kill.
    if (display != nullptr && display[0] != '\0') return;
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
      problem_ = "no display (DISPLAY is not set) and no Xvfb on PATH: GL tests skipped";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      problem_ = "cannot make a pipe for Xvfb: GL tests skipped";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The server goes when this process goes, even after a crash.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      // pipe() leaves close-on-exec off, so the descriptor is still open under this number once
      // execl has replaced the process.
      const std::string fd = std::to_string(fds[1]);
      // -displayfd: the server picks a free display number and writes it
      // once it accepts connections, so parallel test processes never clash.
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit skips the exit handlers and stdio buffers copied from
      // the test process, which would otherwise run or be flushed twice.
      _exit(127);
    }
    // With the parent's write end still open, a dead server would never show up as end of file and
    // the loop below would run to its deadline.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // A loaded machine may take a while; the server says when it is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    // Covers a failed fork, a failed exec, a server that quit early and a timeout alike: none of
    // them delivers a digit.
    if (number.empty()) {
      problem_ = "Xvfb did not start: GL tests skipped";
      Stop();
      return;
    }
    // Also wait for the socket, in case the number came before it.
    const std::string socket = "/tmp/.X11-unix/X" + number;
    struct stat st;
    // Waits at most 100 x 20 ms, about two seconds, then goes on regardless.
    for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The final 0 keeps a value the caller has already set, unlike DISPLAY above.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  }
  ~VirtualDisplay() { Stop(); }

  const std::string& Problem() const { return problem_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the child so no zombie stays behind; pid_ = -1 then makes another call harmless.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  std::string problem_;
};

// Member order matters: display is constructed before window, so DISPLAY is set by the time the
// window opens.
struct SharedContext {
  VirtualDisplay display;
  engine::Window window;
  std::string problem;
  bool skippable = false;

  SharedContext() {
    if (!display.Problem().empty()) {
      problem = display.Problem();
      skippable = true;
      return;
    }
    engine::WindowConfig config;
    config.title = "quindle tests";
    config.width = 64;
    config.height = 64;
    config.hidden = true;
    config.vsync = false;
    problem = window.Open(config);
  }
  ~SharedContext() { window.Close(); }  // before the display goes
};

SharedContext& Shared() {
  static SharedContext context;
  return context;
}

}  // namespace

const std::string& ContextProblem() { return Shared().problem; }
bool ContextSkippable() { return Shared().skippable; }
engine::Window& SharedWindow() { return Shared().window; }

engine::gl::ShaderLibrary& Shaders() {
  static engine::gl::ShaderLibrary library = [] {
    engine::gl::ShaderLibrary l;
    l.Scan();
    return l;
  }();
  return library;
}

void GlTest::SetUp() {
  if (ContextProblem().empty()) {
    Shared().window.MakeCurrent();
    return;
  }
  // CI sets QUINDLE_REQUIRE_DISPLAY: there a GL test that cannot run fails.
  const char* required = std::getenv("QUINDLE_REQUIRE_DISPLAY");
  // Only a value starting with 1 turns the skip into a failure. GTEST_SKIP returns from SetUp, so
  // FAIL is not reached after it.
  if (ContextSkippable() && !(required && required[0] == '1')) GTEST_SKIP() << ContextProblem();
  FAIL() << "a display is there but no GL context: " << ContextProblem();
}

void RenderTest::SetUp() {
  GlTest::SetUp();
  // A skip or fatal failure returns only from GlTest::SetUp, so it has to be checked again here
  // before any GL work.
  if (IsSkipped() || HasFatalFailure()) return;
  engine::Screen::SetResolution(width_, height_);
  renderer_.SetOutputSize(width_, height_);
  renderer_.SetMsaaSamples(msaaSamples_);
  ASSERT_EQ(renderer_.Initialize(), "");
}

std::vector<uint8_t> RenderTest::Render() {
  renderer_.RenderFrame();
  return renderer_.ReadFrame();
}

glm::u8vec4 RenderTest::PixelOf(const std::vector<uint8_t>& image, const engine::Camera& camera,
                                const engine::Vector3& world) const {
  const engine::Vector3 s = camera.WorldToScreenPoint(world);
  // Screen y grows upwards while image rows run downwards: with height 100, y = 0.5 reads row 99
  // and y = 99.5 reads row 0.
  return Pixel(image, width_, static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
}

glm::u8vec4 Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  // Four bytes per pixel: at width 64, pixel (3, 2) starts at (2 * 64 + 3) * 4 = 524. x must be
  // below width, or the offset falls in another row; at() throws only beyond the whole buffer.
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  return {rgba.at(at), rgba.at(at + 1), rgba.at(at + 2), rgba.at(at + 3)};
}

glm::u8vec4 ToBytes(const glm::vec4& color) {
  // Clamps, then rounds to nearest: 0.5 gives 127.5 and so 128. fmax drops a NaN, which becomes 0.
  // No gamma curve is applied.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return {byte(color.x), byte(color.y), byte(color.z), byte(color.w)};
}

::testing::AssertionResult Near(const glm::u8vec4& actual, const glm::u8vec4& expected, int tolerance) {
  // Alpha counts as well. The first channel out of tolerance ends the check, but the message shows
  // all four.
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
      return ::testing::AssertionFailure()
             << "got (" << int(actual.x) << ", " << int(actual.y) << ", " << int(actual.z) << ", " << int(actual.w)
             << "), expected (" << int(expected.x) << ", " << int(expected.y) << ", " << int(expected.z) << ", "
             << int(expected.w) << ") within " << tolerance;
  return ::testing::AssertionSuccess();
}

}  // namespace testgl
