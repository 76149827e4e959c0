/*
 * Holds the application-wide settings and hands web addresses to the system's browser. An address
 * passes through one check, which works from left to right over length, characters, scheme,
 * authority and the rest, and stops at the first fault with a reason. Only an accepted address is
 * recorded or opened, depending on the recording flag. The instance in use is looked up through
 * the current runtime, so which object Current() gives depends on which runtime is current.
 */
#include "engine/platform/Application.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// POSIX leaves this declaration to the program; posix_spawnp needs it to pass our environment on
// to the opener.
extern char** environ;

namespace engine {
namespace {

#if defined(__APPLE__)
constexpr const char* kUrlOpener = "open";
#else
constexpr const char* kUrlOpener = "xdg-open";
#endif
constexpr size_t kMaxUrlLength = 2048;

// Plain ASCII ranges: the locale has no influence, and a negative char simply matches nothing,
// where std::isalpha would have undefined behaviour.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Characters RFC 3986 allows outside the authority (unreserved, sub-delims,
// ':', '@', '/', '?', '#', and '%' as the start of an escape).
bool IsUrlChar(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  // The square brackets are in this list, but both callers refuse them again: they may appear only
  // around an IPv6 host.
  static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/?#%[]";
  return kAllowed.find(c) != std::string_view::npos;
}

// Makes an address safe to print in one log line.
std::string Printable(std::string_view text) {
  std::string out;
  // The bytes are read as unsigned so that 0xC3 prints as \xC3; a negative char would be widened
  // to int and print as FFFFFFC3, cut off by the small buffer. The limit of 200 counts input
  // bytes, so the escaped text can be longer.
  for (unsigned char c : text.substr(0, 200)) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c >= 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else out += char(c);
  }
  if (text.size() > 200) out += "...";
  return out;
}

}  // namespace

Application::Application() = default;

Application::~Application() {
  // Another instance may have been installed since; that one must stay.
  if (Current() == this) SetCurrent(nullptr);
}

Application* Application::Current() { return Runtime::CurrentService<Application>(); }
void Application::SetCurrent(Application* application) { Runtime::SetCurrentService(application, "app"); }

std::string_view Application::Version() { return QUINDLE_VERSION; }

RuntimePlatform Application::Platform() {
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
  return RuntimePlatform::WebGLPlayer;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
  return RuntimePlatform::IPhonePlayer;
#else
  return RuntimePlatform::OSXPlayer;
#endif
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

std::string_view Application::PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
  }
  // Reached only by a value outside the enumeration, for example a number cast to it.
  return "Unknown";
}

void Application::SetTargetFrameRate(int framesPerSecond) {
  // 0 and -5 both become -1, and 5000 becomes 1000, so readers need to test for a single "no cap"
  // value.
  targetFrameRate_ = framesPerSecond <= 0 ? -1 : std::min(framesPerSecond, 1000);
}

void Application::SetScreenSleepAllowed(bool allowed) {
  screenSleepAllowed_ = allowed;
  ApplyScreenSleep();
}

void Application::ApplyScreenSleep() const {
  // Without SDL video there is nothing to switch yet; the member keeps the choice until this is
  // called again.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (screenSleepAllowed_) SDL_EnableScreenSaver();
  else SDL_DisableScreenSaver();
}

// Static and free of side effects apart from `reason`, which is written only on refusal and may be
// null.
bool Application::IsOpenableWebAddress(std::string_view url, std::string* reason) {
  auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (url.size() > kMaxUrlLength) return refuse("address too long");
  // Runs over the whole address first, so the later steps deal with printable ASCII only. The
  // bytes are unsigned, otherwise the test for 0x80 and above could not match where char is
  // signed.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return refuse("control character in address");
    if (c == ' ') return refuse("space in address");
    if (c >= 0x80) return refuse("non-ASCII character in address (percent-encode it)");
  }
  size_t rest = 0;
  if (StartsWithNoCase(url, "https://")) rest = 8;
  else if (StartsWithNoCase(url, "http://")) rest = 7;
  else return refuse("only http and https addresses are opened");

  // Authority: [userinfo@]host[:port], up to the first '/', '?' or '#'.
  const size_t end = std::min(url.find_first_of("/?#", rest), url.size());
  std::string_view authority = url.substr(rest, end - rest);
  // The last '@' splits off the user part, so the host checked below is what follows it. An
  // earlier '@' stays in the user part and is refused there: "a@b@host" does not pass.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    for (char c : authority.substr(0, at))
      if (!(IsUrlChar(c) && c != '/' && c != '?' && c != '#' && c != '@' && c != '[' && c != ']'))
        return refuse("malformed user part");
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host contains colons itself, so the port can be looked for only after the closing
  // bracket: "[::1]:80" gives host "[::1]" and port "80".
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return refuse("malformed IPv6 host");
    for (char c : host.substr(1, close - 1))
      if (!(IsHex(c) || c == ':' || c == '.')) return refuse("malformed IPv6 host");
    std::string_view after = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return refuse("malformed host");
      port = after.substr(1);
    }
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty()) return refuse("no host");
    for (char c : host)
      if (!(IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_')) return refuse("malformed host");
    if (host.front() == '-' || host.front() == '.') return refuse("malformed host");
  }
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit)) return refuse("malformed port");

  // Path, query and fragment: allowed characters, and '%' followed by two
  // hex digits.
  for (size_t i = end; i < url.size(); ++i) {
    const char c = url[i];
    if (!IsUrlChar(c) || c == '[' || c == ']') return refuse("character not allowed in address");
    // An escape needs two more characters: in a trailing "%4" i + 2 equals the size and the
    // address is refused before url[i + 2] is read.
    if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
      return refuse("broken percent escape");
  }
  return true;
}

bool Application::OpenURL(std::string_view url) {
  std::string reason;
  if (!IsOpenableWebAddress(url, &reason)) {
    Log::Warning("application: OpenURL refused `" + Printable(url) + "`: " + reason + ".");
    return false;
  }
  // An owned copy, because a string_view need not end in a zero byte and both ways of opening take
  // a C string.
  std::string address(url);
  if (recordUrls_) {
    recordedUrls_.push_back(std::move(address));
    return true;
  }
#if defined(__EMSCRIPTEN__)
  // A new tab, cut off from this page (no opener, no referrer); the address
  // reaches window.open as a string argument, never as script text.
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, address.c_str());
  return true;
#else
  // The opener is found on PATH and gets the address as its only argument;
  // no shell ever sees it.
  char* argv[] = {const_cast<char*>(kUrlOpener), address.data(), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno. Zero says that the process was started, not
  // that a browser opened: the exit status is dropped by the waitpid below.
  const int error = posix_spawnp(&pid, kUrlOpener, nullptr, nullptr, argv, environ);
  if (error != 0) {
    Log::Warning("application: OpenURL `" + address + "`: cannot start " + kUrlOpener + " (" + std::to_string(error) +
                 ").");
    return false;
  }
  // The opener hands over to the browser and exits; reap it off the main
  // thread so no zombie is left and the frame loop never waits.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
#endif
}

}  // namespace engine
