#pragma once
// Log: information, warning and error lines.
//
// Thread-safe: any thread may log; lines are written whole, one at a time.
// By default lines go to stderr as "[I] text", "[W] text", "[E] text".
// Tests install a capture (LogCapture) and assert the exact texts; the game's
// own log texts are part of its behaviour and must not be reworded.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, None = 3 };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Lines below this level are dropped (the sinks and captures see nothing).
  static void SetMinimumLevel(LogLevel level);
  static LogLevel MinimumLevel();
  // Parses "info", "warning", "error" or "none"; false for anything else.
  static bool ParseLevel(std::string_view text, LogLevel& out);

  // Replaces the stderr sink (nullptr restores it). The sink runs under the
  // log's lock: it must not log.
  using Sink = std::function<void(const LogLine&)>;
  static void SetSink(Sink sink);

  // Optional prefix supplier (for example the game time) put before each line
  // written to stderr; captures see the bare text.
  static void SetPrefix(std::function<std::string()> prefix);
};

// Collects every line while it exists (nested captures each see all lines).
// Main use: tests. The stderr output continues unless `silence` is true.
class LogCapture {
 public:
  explicit LogCapture(bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts(LogLevel level) const;
  bool Contains(std::string_view text) const;           // any level, exact line
  bool ContainsSubstring(std::string_view part) const;  // any level
  size_t Count(std::string_view text) const;
  void Clear();

  bool silences() const { return silence_; }

 private:
  friend class Log;  // hands each line to the captures
  void Append(const LogLine& line);
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  bool silence_;
};

}  // namespace engine
