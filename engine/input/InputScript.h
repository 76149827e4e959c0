#pragma once
// InputScript: timed input events read from a JSON file (format:
// docs/input-script.md). Drags and taps are expanded into their single
// events here; the events come out sorted by time (stable, so events of one
// time keep the file's order).
//
// Bad content never stops a run: a broken event is reported on an error line
// naming the file and the JSON place ("InputScript: run.json: /events/3/x:
// expected a number; event skipped") and left out, the rest is used. A file
// that cannot be read or is not JSON gives one error line and no events.
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

class InputScript {
 public:
  // Reads a script file; `loaded()` is false when it cannot be read or parsed.
  // Events are made as the parser reads them, without holding the document;
  // the text itself is held, so a file larger than this is refused unread,
  // and so is a script that makes more events than kMaxEvents (a drag of
  // many steps makes many). Recorded scripts of hours stay far below both.
  static constexpr std::uintmax_t kMaxScriptBytes = 32u << 20;
  static constexpr std::size_t kMaxEvents = 1'000'000;
  static InputScript Load(const std::string& path);
  // Parses script text; `origin` names it in log lines.
  static InputScript Parse(std::string_view text, const std::string& origin);

  bool loaded() const { return loaded_; }
  const std::string& origin() const { return origin_; }
  // Sorted by time (seconds of game time).
  const std::vector<InputEvent>& events() const { return events_; }
  // Time of the last event; 0 for none.
  double endTime() const { return events_.empty() ? 0.0 : events_.back().time; }
  // Device settings the script asks for (absent when it says nothing).
  std::optional<bool> mouseAsTouch;
  std::optional<bool> touchSupported;

 private:
  std::string origin_;
  std::vector<InputEvent> events_;
  bool loaded_ = false;
};

}  // namespace engine
