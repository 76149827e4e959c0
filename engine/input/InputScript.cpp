/*
 * Turns the JSON text of an input script into single input events in time order. Load reads the
 * file into one string and hands it to Parse, which passes the elements of the event list one by
 * one to a Reader. The Reader finds each event's kind, checks its fields and makes its events in a
 * scratch list, which joins the script's list only when the whole event is good. Parse then reads
 * the device settings from the root object and sorts the events. The loaded flag is set as the
 * last step, so each early return leaves it false.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Reads one file's events, reporting each problem with the file and the place.
class Reader {
 public:
  explicit Reader(const std::string& origin) : origin_(origin) {}

  void Error(const std::string& place, const std::string& what) {
    Log::Error("InputScript: " + origin_ + ": " + place + ": " + what);
  }
  void Warn(const std::string& place, const std::string& what) {
    Log::Warning("InputScript: " + origin_ + ": " + place + ": " + what);
  }

  // One event object at `place`; appends its events to `out` or reports and skips it.
  void ReadEvent(const Json& ev, const std::string& place, std::vector<InputEvent>& out) {
    // Skip returns nothing, so "return Skip(...)" reports and leaves this void function in one
    // statement.
    if (!ev.is_object()) return Skip(place, "an event is a JSON object");
    static const char* kKinds[] = {"touch", "mouse", "key", "scroll", "screen", "drag"};
    // All kinds present are collected, not just the first, so that an event such as {"touch":
    // "tap", "key": "press"} is refused with both names in the error instead of being read as one
    // of them.
    std::vector<std::string> kinds;
    for (const char* k : kKinds)
      if (ev.contains(k)) kinds.emplace_back(k);
    if (kinds.empty()) return Skip(place, "no event kind (one of touch, mouse, key, scroll, screen, drag)");
    if (kinds.size() > 1) return Skip(place, "more than one event kind (" + kinds[0] + " and " + kinds[1] + ")");
    const std::string& kind = kinds[0];

    double t = 0;
    if (!ev.contains("t")) return Skip(place, "missing the time \"t\"");
    // Number has already reported the problem, so a second error line here would be a repeat. The
    // readers below follow the same rule: false means "already reported".
    if (!Number(ev, "t", place, t)) return;
    if (t < 0) return Skip(place + "/t", "the time is negative");

    // The readers write here and not into `out`, so an event that fails halfway leaves nothing
    // behind in the script.
    std::vector<InputEvent> made;
    bool ok = false;
    if (kind == "touch") ok = ReadPointer(Touch(), ev, place, t, made);
    else if (kind == "mouse") ok = ReadPointer(Mouse(), ev, place, t, made);
    else if (kind == "key") ok = ReadKey(ev, place, t, made);
    else if (kind == "scroll") ok = ReadScroll(ev, place, t, made);
    else if (kind == "screen") ok = ReadScreen(ev, place, t, made);
    else ok = ReadDrag(ev, place, t, made);
    if (ok) out.insert(out.end(), made.begin(), made.end());
  }

 private:
  void Skip(const std::string& place, const std::string& what) { Error(place, what + "; event skipped"); }

  // Only warns: an unknown field does not cost the event. The time "t" is accepted for every kind,
  // so callers list just their own fields.
  void CheckFields(const Json& ev, const std::string& place, const std::vector<const char*>& allowed) {
    for (auto it = ev.begin(); it != ev.end(); ++it) {
      bool known = it.key() == "t";
      for (const char* a : allowed) known = known || it.key() == a;
      if (!known) Warn(place + "/" + it.key(), "unknown field; ignored");
    }
  }

  // Each getter reports and returns false on a bad value.
  bool Number(const Json& ev, const char* name, const std::string& place, double& out) {
    // at() throws when the field is missing, so callers test contains() first, or come through
    // OptNumber or XY, which do.
    const Json& v = ev.at(name);
    if (!v.is_number()) {
      Skip(place + "/" + name, "expected a number");
      return false;
    }
    out = v.get<double>();
    // Times end up in SortByTime's comparison, where a NaN would compare false with everything and
    // break the order the sort relies on.
    if (!std::isfinite(out)) {
      Skip(place + "/" + name, "expected a finite number");
      return false;
    }
    return true;
  }
  // A missing field counts as success and leaves `out` alone, so the value the caller put there
  // beforehand is the default.
  bool OptNumber(const Json& ev, const char* name, const std::string& place, double& out) {
    return !ev.contains(name) || Number(ev, name, place, out);
  }
  bool OptInt(const Json& ev, const char* name, const std::string& place, int lo, int hi, int& out) {
    if (!ev.contains(name)) return true;
    const Json& v = ev.at(name);
    // The range is checked in 64 bits before the value is narrowed to int. A number written as 3.0
    // is a float to the JSON library and is refused, even though it is whole.
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi) {
      Skip(place + "/" + name, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return false;
    }
    out = static_cast<int>(v.get<int64_t>());
    return true;
  }
  // Unlike the Opt getters, a missing point is an error here, because a drag has no default for
  // either end.
  bool Point(const Json& ev, const char* name, const std::string& place, Vector2& out) {
    if (!ev.contains(name)) {
      Skip(place, std::string("missing \"") + name + "\"");
      return false;
    }
    const Json& v = ev.at(name);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      Skip(place + "/" + name, "expected [x, y] in pixels");
      return false;
    }
    out = Vector2(v[0].get<float>(), v[1].get<float>());
    return true;
  }
  // x and y together: both, or (when optional) neither.
  bool XY(const Json& ev, const std::string& place, bool required, bool& has, Vector2& out) {
    // With only "x" given, the error names "y". With neither given and a position required, it
    // names "x". A lone coordinate is refused even when the position is optional, since half a
    // position cannot be used.
    bool hx = ev.contains("x"), hy = ev.contains("y");
    has = hx && hy;
    if (!hx && !hy && !required) return true;
    if (!has) {
      Skip(place, std::string("missing \"") + (hx ? "y" : "x") + "\"");
      return false;
    }
    double x = 0, y = 0;
    if (!Number(ev, "x", place, x) || !Number(ev, "y", place, y)) return false;
    out = Vector2(static_cast<float>(x), static_cast<float>(y));
    return true;
  }
  bool Action(const Json& ev, const char* kind, const std::string& place, const std::vector<const char*>& allowed,
              std::string& out) {
    // The field is known to exist: ReadEvent picked the kind by its presence. Its value is the
    // action, as in {"touch": "down"}.
    const Json& v = ev.at(kind);
    std::string list;
    // Joins the allowed names for the error lines, for example "down, up, press".
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    if (v.is_string()) {
      out = v.get<std::string>();
      for (const char* a : allowed)
        if (out == a) return true;
      Skip(place + "/" + kind, std::string("unknown ") + kind + " action \"" + out + "\" (one of " + list + ")");
      return false;
    }
    Skip(place + "/" + kind, "expected one of " + list);
    return false;
  }

  // Sets just the type and the time. The other fields keep the values a new InputEvent starts
  // with, so each reader fills in what its kind needs.
  static InputEvent Make(InputEventType type, double t) {
    InputEvent e;
    e.type = type;
    e.time = t;
    return e;
  }

  // Touch and mouse records differ only in their names: the field that
  // numbers the finger or the button, the actions and the events they make,
  // and which actions need a position. One reader serves both.
  struct PointerKind {
    const char* kind;        // "touch" or "mouse"
    const char* indexField;  // "id" or "button"
    int maxIndex;
    // A pointer to the member that receives the index: ReadPointer writes through it, so the same
    // line sets `id` for a touch and `button` for the mouse.
    int InputEvent::*index;
    struct Act {
      const char* name;
      InputEventType type;  // the press for the press-and-release action
      bool needsPosition;
    };
    std::vector<Act> actions;     // in the order the error line lists them
    const char* pressAndRelease;  // "tap" or "click": a press, then a release after `hold`
    InputEventType release;
  };

  // Built once, on the first call, and kept until the program ends, so the references and name
  // pointers taken from it stay valid.
  static const PointerKind& Touch() {
    static const PointerKind kind{"touch",
                                  "id",
                                  1 << 20,
                                  &InputEvent::id,
                                  {{"down", InputEventType::TouchDown, true},
                                   {"move", InputEventType::TouchMove, true},
                                   {"up", InputEventType::TouchUp, false},
                                   {"cancel", InputEventType::TouchCancel, false},
                                   {"tap", InputEventType::TouchDown, true}},
                                  "tap",
                                  InputEventType::TouchUp};
    return kind;
  }
  static const PointerKind& Mouse() {
    static const PointerKind kind{"mouse",
                                  "button",
                                  6,
                                  &InputEvent::button,
                                  {{"down", InputEventType::MouseDown, false},
                                   {"up", InputEventType::MouseUp, false},
                                   {"move", InputEventType::MouseMove, true},
                                   {"click", InputEventType::MouseDown, false}},
                                  "click",
                                  InputEventType::MouseUp};
    return kind;
  }

  // Works from the table alone: looks up the action, reads the optional index, position and hold,
  // then emits the action's event and, for a tap or click, a second one for the release.
  bool ReadPointer(const PointerKind& k, const Json& ev, const std::string& place, double t,
                   std::vector<InputEvent>& out) {
    CheckFields(ev, place, {k.kind, k.indexField, "x", "y", "hold"});
    std::vector<const char*> names;
    for (const auto& a : k.actions) names.push_back(a.name);
    std::string action;
    if (!Action(ev, k.kind, place, names, action)) return false;
    // Cannot stay null: Action has just accepted `action` from the names of this same table.
    const PointerKind::Act* act = nullptr;
    for (const auto& a : k.actions)
      if (action == a.name) act = &a;
    int index = 0;
    // A tap or click without "hold" is released 0.05 seconds after the press.
    double hold = 0.05;
    bool has = false;
    Vector2 pos(0);
    // The || chain stops at the first getter that fails, so one bad event gives one error line
    // even when several of its fields are wrong.
    if (!OptInt(ev, k.indexField, place, 0, k.maxIndex, index) || !XY(ev, place, act->needsPosition, has, pos) ||
        !OptNumber(ev, "hold", place, hold))
      return false;
    // When no position was given, `pos` is still (0, 0) and hasPosition is false. The receiver has
    // to look at the flag before it uses the position.
    auto emit = [&](InputEventType type, double at) {
      InputEvent e = Make(type, at);
      e.*k.index = index;
      e.position = pos;
      e.hasPosition = has;
      out.push_back(e);
    };
    emit(act->type, t);
    // A tap at t = 1 without "hold" makes a press at 1.0 and a release at 1.05. A negative hold
    // counts as 0, and both events then share one time. The press is still first, because it was
    // added first and the sort is stable.
    if (action == k.pressAndRelease) emit(k.release, t + std::max(hold, 0.0));
    return true;
  }

  bool ReadKey(const Json& ev, const std::string& place, double t, std::vector<InputEvent>& out) {
    CheckFields(ev, place, {"key", "code", "hold"});
    std::string action;
    if (!Action(ev, "key", place, {"down", "up", "press"}, action)) return false;
    if (!ev.contains("code")) {
      Skip(place, "missing the key \"code\"");
      return false;
    }
    const Json& c = ev.at("code");
    // A code that is not a string, such as 7 without quotes, becomes None too and is reported like
    // an unknown name. KeyCode::None therefore never gets into an event from here.
    KeyCode key = c.is_string() ? KeyCodeFromName(c.get<std::string>()) : KeyCode::None;
    if (key == KeyCode::None) {
      Skip(place + "/code", "unknown key " + c.dump() + " (names like \"W\", \"7\", \"Escape\", \"Space\", \"F1\")");
      return false;
    }
    double hold = 0.05;
    if (!OptNumber(ev, "hold", place, hold)) return false;
    // Key events carry no position and no index, only the key, so they do not go through
    // ReadPointer.
    auto keyEvent = [&](InputEventType type, double at) {
      InputEvent e = Make(type, at);
      e.key = key;
      out.push_back(e);
    };
    if (action == "down") keyEvent(InputEventType::KeyDown, t);
    else if (action == "up") keyEvent(InputEventType::KeyUp, t);
    else {
      keyEvent(InputEventType::KeyDown, t);
      // The same rule as for a tap: at t = 2 with a hold of 0.5 the key goes down at 2.0 and up at
      // 2.5, and a negative hold counts as 0.
      keyEvent(InputEventType::KeyUp, t + std::max(hold, 0.0));
    }
    return true;
  }

  bool ReadScroll(const Json& ev, const std::string& place, double t, std::vector<InputEvent>& out) {
    CheckFields(ev, place, {"scroll"});
    const Json& v = ev.at("scroll");
    InputEvent e = Make(InputEventType::Scroll, t);
    if (v.is_number()) {
      // A single number is vertical scrolling: 3 becomes (0, 3), the same as writing [0, 3].
      e.scroll = Vector2(0, v.get<float>());
    } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
      e.scroll = Vector2(v[0].get<float>(), v[1].get<float>());
    } else {
      Skip(place + "/scroll", "expected notches (a number, or [x, y])");
      return false;
    }
    out.push_back(e);
    return true;
  }

  bool ReadScreen(const Json& ev, const std::string& place, double t, std::vector<InputEvent>& out) {
    CheckFields(ev, place, {"screen"});
    const Json& s = ev.at("screen");
    // Errors inside the nested object get its own place, for example "/events/2/screen/width".
    std::string sp = place + "/screen";
    if (!s.is_object()) {
      Skip(sp, "expected {\"width\": .., \"height\": .., \"dpi\": ..}");
      return false;
    }
    CheckFields(s, sp, {"width", "height", "dpi"});
    // A missing width or height is not an error: OptInt then leaves the event's own starting value
    // in place.
    InputEvent e = Make(InputEventType::Screen, t);
    // As large as --window allows: a screenshot's picture is made at this size.
    if (!OptInt(s, "width", sp, 1, 16384, e.screenWidth) || !OptInt(s, "height", sp, 1, 16384, e.screenHeight))
      return false;
    // -1 stands for "not given" and goes into the event as such. The check below must therefore
    // ask whether the field exists, or each screen event without a dpi would be refused.
    double dpi = -1;
    if (!OptNumber(s, "dpi", sp, dpi)) return false;
    if (s.contains("dpi") && dpi < 0) {
      Skip(sp + "/dpi", "dpi cannot be negative (0 means unknown)");
      return false;
    }
    e.dpi = static_cast<float>(dpi);
    out.push_back(e);
    return true;
  }

  // Expands one drag into a press, `steps` evenly spaced moves and, unless "release" is false, a
  // release. The default values depend on the duration, so that has to be read and checked first.
  bool ReadDrag(const Json& ev, const std::string& place, double t, std::vector<InputEvent>& out) {
    CheckFields(ev, place, {"drag", "id", "button", "from", "to", "duration", "steps", "hold", "release"});
    std::string with;
    if (!Action(ev, "drag", place, {"touch", "mouse"}, with)) return false;
    Vector2 from(0), to(0);
    if (!Point(ev, "from", place, from) || !Point(ev, "to", place, to)) return false;
    double duration = 0;
    if (!ev.contains("duration")) {
      Skip(place, "missing \"duration\"");
      return false;
    }
    if (!Number(ev, "duration", place, duration)) return false;
    // Zero is refused as well as negative values: the moves are spread over this time.
    if (duration <= 0) {
      Skip(place + "/duration", "the duration must be above 0 seconds");
      return false;
    }
    // Sixty moves per second unless "steps" says otherwise: 0.5 seconds gives 30. A very short
    // drag such as 0.001 seconds rounds to 0 and is raised to 1, which also keeps the division
    // below from dividing by zero.
    int steps = std::max(1, static_cast<int>(std::lround(duration * 60.0)));
    int id = 0, button = 0;
    if (!OptInt(ev, "steps", place, 1, 100000, steps) || !OptInt(ev, "id", place, 0, 1 << 20, id) ||
        !OptInt(ev, "button", place, 0, 6, button))
      return false;
    double step = duration / steps;
    // Unless "hold" is given, the release comes one step after the last move, so the pointer rests
    // at the end point before it is let go.
    double hold = step;
    if (!OptNumber(ev, "hold", place, hold)) return false;
    bool release = true;
    if (ev.contains("release")) {
      if (!ev.at("release").is_boolean()) {
        Skip(place + "/release", "expected true or false");
        return false;
      }
      release = ev.at("release").get<bool>();
    }
    bool touch = with == "touch";
    // Sets both id and button whatever the kind. The event type decides which of the two is looked
    // at.
    auto at = [&](InputEventType type, double time, Vector2 pos) {
      InputEvent e = Make(type, time);
      e.id = id;
      e.button = button;
      e.position = pos;
      out.push_back(e);
    };
    // The mouse has a position before it is pressed, so the pointer is first brought to the start.
    // The press has the same time, and the stable sort keeps it after this move.
    if (!touch) at(InputEventType::MouseMove, t, from);
    at(touch ? InputEventType::TouchDown : InputEventType::MouseDown, t, from);
    // Starts at 1 because the press already stands at `from`; the last step has f = 1 and reaches
    // `to`. From (0, 0) to (100, 0) in 1 second with 4 steps, the moves come at t + 0.25, 0.5,
    // 0.75 and 1, at x = 25, 50, 75 and 100.
    for (int k = 1; k <= steps; ++k) {
      float f = static_cast<float>(k) / static_cast<float>(steps);
      // The time is multiplied out from the start instead of being added up step by step, so
      // rounding errors do not pile up over a long drag.
      at(touch ? InputEventType::TouchMove : InputEventType::MouseMove, t + step * k, from + (to - from) * f);
    }
    // With "release": false the finger or button stays down, and a later event of the script can
    // move it on or lift it.
    if (release) at(touch ? InputEventType::TouchUp : InputEventType::MouseUp, t + duration + std::max(hold, 0.0), to);
    return true;
  }

  // A reference, not a copy: the string passed to the constructor must live as long as the Reader.
  // In Parse it is the caller's `origin`, which outlives the call.
  const std::string& origin_;
};

// Stable sort by time. A long script's events are many: sorting them
// directly would need a second copy of them all, so the order is found on
// their indices and the events moved into it in place.
void SortByTime(std::vector<InputEvent>& events) {
  // Compares through the indices, so it is valid only while the events still stand in their old
  // places; both uses come before the first move.
  auto earlier = [&](std::uint32_t a, std::uint32_t b) { return events[a].time < events[b].time; };
  // 32-bit indices are enough, since Parse lets at most kMaxEvents (a million) events through.
  std::vector<std::uint32_t> order(events.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // A script already written in time order ends here and needs neither the sort nor its working
  // memory.
  if (std::is_sorted(order.begin(), order.end(), earlier)) return;
  std::stable_sort(order.begin(), order.end(), earlier);
  // order[i] is the event that belongs at i; follow each cycle once.
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Either the event was in place from the start, or an earlier cycle has put it there and
    // marked it.
    if (order[i] == i) continue;
    InputEvent held = events[i];
    std::size_t at = i;
    // Times 3, 1, 2 give the order 1, 2, 0. From i = 0 the first event is held, events 1 and 2
    // move down to places 0 and 1, and the cycle ends at place 2, which takes the held one: 1, 2,
    // 3. Setting order[at] = at marks each place as done, so the outer loop does not walk the
    // cycle again.
    while (order[at] != i) {
      const std::size_t from = order[at];
      events[at] = events[from];
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    events[at] = held;
    order[at] = static_cast<std::uint32_t>(at);
  }
}

}  // namespace

InputScript InputScript::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("InputScript: " + path + ": cannot open the file; no input from this script");
    InputScript s;
    s.origin_ = path;
    return s;
  }
  std::error_code error;
  // The error_code form reports a failure without throwing, and the limit is applied only when the
  // size is known. The test comes before the read, so a huge file costs no memory.
  if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size > kMaxScriptBytes) {
    Log::Error("InputScript: " + path + ": the file has " + std::to_string(size) + " bytes, more than the " +
               std::to_string(kMaxScriptBytes >> 20) + " MiB a script may have; no input from this script");
    InputScript s;
    s.origin_ = path;
    return s;
  }
  // Read straight into one string: a string stream would hold the text twice.
  std::string text;
  // The last read is usually short and fails although it delivered bytes, hence the test of
  // gcount(). A file of 100000 bytes gives 65536, then 34464 from a failed read, then 0, which
  // ends the loop.
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return Parse(text, path);
}

InputScript InputScript::Parse(std::string_view text, const std::string& origin) {
  InputScript script;
  script.origin_ = origin;
  Reader reader(origin);
  // Events are read as the parser completes each one, so a long script is
  // never held as a document (a 12 MB one took 600 MB that way).
  bool tooMany = false;
  JsonText::Elements elements;
  // The events may be the root list itself or the "events" list of a root object. The same string
  // starts the place in error lines: "/3" for the first form, "/events/3" for the second.
  elements.arrays = {"", "/events"};
  elements.take = [&](const std::string& array, std::size_t index, Json& ev) {
    // Comes before the reset below, so a second list cannot bring a script that was over the limit
    // back to life.
    if (tooMany) return;
    // A second "events" list replaces the first, as the last of two equal
    // keys counts everywhere else.
    if (index == 0) script.events_.clear();
    reader.ReadEvent(ev, array + "/" + std::to_string(index), script.events_);
    // Tested after each element, so the list can pass the limit by the events of one drag before
    // it is emptied.
    if (script.events_.size() > kMaxEvents) {
      tooMany = true;
      script.events_.clear();
      script.events_.shrink_to_fit();
    }
  };
  Json root;
  JsonTextError error;
  std::vector<JsonTextError> warnings;
  if (!JsonText::ParseStreaming(text, elements, root, error, warnings)) {
    reader.Error("byte " + std::to_string(error.byte),
                 "not valid JSON (" + error.Place() + ": " + error.reason + "); no input from this script");
    return script;
  }
  for (const JsonTextError& w : warnings) reader.Warn(w.Place(), w.reason);
  if (tooMany) {
    reader.Error("/", "makes more than " + std::to_string(kMaxEvents) +
                          " events, the most a script may have; no input from this script");
    return script;
  }

  if (root.is_object()) {
    for (auto it = root.begin(); it != root.end(); ++it) {
      const std::string& k = it.key();
      // Its elements went through `take` during parsing, so only the settings are left to read
      // here.
      if (k == "events") continue;
      if (k == "mouseAsTouch" || k == "touchSupported") {
        // A setting of the wrong type costs only itself: it stays absent, and the other settings
        // and the events still count.
        if (!it->is_boolean()) {
          reader.Error("/" + k, "expected true or false; setting ignored");
          continue;
        }
        (k == "mouseAsTouch" ? script.mouseAsTouch : script.touchSupported) = it->get<bool>();
        continue;
      }
      reader.Warn("/" + k, "unknown field; ignored");
    }
    // Neither case returns. A script with settings but no "events" gets an error line, yet it
    // still counts as loaded.
    auto it = root.find("events");
    if (it == root.end() || !it->is_array())
      reader.Error("/events", it == root.end() ? "missing; the script has no events" : "expected a list of events");
  } else if (!root.is_array()) {
    reader.Error("/", "expected a list of events or an object with \"events\"; no input from this script");
    return script;
  }

  // Must come before the script is handed out: endTime() takes the last event as the latest one.
  SortByTime(script.events_);
  script.loaded_ = true;
  return script;
}

}  // namespace engine
