/*
 * Sends each log line to the registered captures, then to either an installed sink or stderr. One
 * mutex-guarded state holds the level threshold, sink, prefix supplier and capture list, and Write
 * keeps that mutex for the whole delivery. Captures add and remove themselves in that list and
 * guard their own lines with a second mutex, taken after the first.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  Log::Sink sink;
  std::function<std::string()> prefix;
  std::vector<LogCapture*> captures;
  LogLevel minimum = LogLevel::Info;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

const char* Tag(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "[I] ";
    case LogLevel::Warning: return "[W] ";
    case LogLevel::Error: return "[E] ";
    default: return "";
  }
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // With the minimum at Warning (1), Info (0) is dropped; a minimum of None (3) drops all three
  // real levels.
  if (level < s.minimum || level == LogLevel::None) return;
  LogLine line{level, std::string(text)};
  bool silenced = false;
  // Each capture gets the line before silencing is decided; one silencing capture is enough to
  // stop the sink and stderr.
  for (LogCapture* c : s.captures) {
    c->Append(line);
    silenced = silenced || c->silences();
  }
  if (silenced) return;
  if (s.sink) {
    s.sink(line);
    return;
  }
  // The supplier runs under the log's lock, so it must not log either.
  std::string pre = s.prefix ? s.prefix() : std::string();
  // The precision bounds the read, since a string_view need not end in a null.
  std::fprintf(stderr, "%s%s%.*s\n", pre.c_str(), Tag(level), static_cast<int>(text.size()), text.data());
}

void Log::SetMinimumLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().minimum = level;
}

LogLevel Log::MinimumLevel() {
  std::lock_guard lock(State().mutex);
  return State().minimum;
}

// Matching is case-sensitive, and out stays untouched on failure.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
  if (text == "info") out = LogLevel::Info;
  else if (text == "warning") out = LogLevel::Warning;
  else if (text == "error") out = LogLevel::Error;
  else if (text == "none") out = LogLevel::None;
  else return false;
  return true;
}

void Log::SetSink(Sink sink) {
  std::lock_guard lock(State().mutex);
  State().sink = std::move(sink);
}

void Log::SetPrefix(std::function<std::string()> prefix) {
  std::lock_guard lock(State().mutex);
  State().prefix = std::move(prefix);
}

LogCapture::LogCapture(bool silence) : silence_(silence) {
  std::lock_guard lock(State().mutex);
  State().captures.push_back(this);
}

// Taking the log's lock waits out a Write that may still be using this capture.
LogCapture::~LogCapture() {
  std::lock_guard lock(State().mutex);
  auto& c = State().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void LogCapture::Append(const LogLine& line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

// Takes no lock itself: Count locks mutex_, which is not recursive.
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsSubstring(std::string_view part) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
