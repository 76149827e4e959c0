#include "engine/core/JsonText.h"

#include "engine/core/RegularFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
using nlohmann::json;

namespace {

// Where and why the parser gave up. The exceptions carry the byte offset
// only for syntax errors, but the reading interface is told the offset of
// every fault.
struct Fault {
  bool found = false;
  std::size_t position = 0;  // bytes read when the fault was seen
  std::string token;
  int id = 0;
  std::string what;

  bool Note(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception& ex) {
    found = true;
    position = at;
    token = lastToken;
    id = ex.id;
    what = ex.what();
    return false;
  }
};

// The value types the parser hands to a reader.
struct SaxTypes {
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;
};

// Reads the text without keeping anything, for its faults only.
class FaultFinder : public SaxTypes {
 public:

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(number_integer_t) { return true; }
  bool number_unsigned(number_unsigned_t) { return true; }
  bool number_float(number_float_t, const string_t&) { return true; }
  bool string(string_t&) { return true; }
  bool binary(binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception& ex) {
    return fault.Note(at, lastToken, ex);
  }

  Fault fault;
};

// Walks the text for the parser and remembers how far it has read, so that
// a key can be placed when it turns out to be a duplicate.
class Cursor {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  Cursor(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  Cursor& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++*this;
    return before;
  }
  bool operator==(const Cursor& other) const { return at_ == other.at_; }
  bool operator!=(const Cursor& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// "[json.exception.parse_error.101] parse error at line 1, column 5: reason"
// -> "reason".
std::string ReasonOf(const std::string& what) {
  std::string text = what;
  if (size_t close = text.find("] "); text.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
    text = text.substr(close + 2);
  if (text.rfind("parse error", 0) == 0) {
    if (size_t colon = text.find(": "); colon != std::string::npos) text = text.substr(colon + 2);
  }
  return text;
}

void Locate(std::string_view text, std::size_t byte, JsonTextError& error) {
  error.byte = byte;
  const std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const std::size_t lineStart = [&] {
    size_t nl = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
  }();
  error.line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  error.column = end - lineStart + 1;
}

// The byte (from 1) of the bracket that opens one level more than allowed;
// 0 when the text stays within the limit. Brackets inside strings do not
// count.
std::size_t TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JsonText::kMaxDepth) return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return 0;
}

// Line and column of bytes met in increasing order, counting each newline
// once however many places are asked for.
class Liner {
 public:
  explicit Liner(std::string_view text) : text_(text) {}
  void Place(std::size_t byte, JsonTextError& out) {
    const std::size_t end = std::min(byte - 1, text_.size());
    for (; scanned_ < end; ++scanned_)
      if (text_[scanned_] == '\n') {
        ++line_;
        lineStart_ = scanned_ + 1;
      }
    out.byte = byte;
    out.line = line_;
    out.column = end - lineStart_ + 1;
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0, line_ = 1, lineStart_ = 0;
};

// Builds the document as the parser reads it; the parser's own builder
// lets a second key overwrite the first without a word. Also hands the
// elements of streamed arrays over instead of keeping them.
class Builder : public SaxTypes {
 public:

  // A file full of repeated keys gets this many lines and one that counts
  // the rest.
  static constexpr std::size_t kMaxWarnings = 10;

  Builder(std::string_view text, const char* const* reached, json& root, std::vector<JsonTextError>& warnings,
          const JsonText::Elements* elements)
      : text_(text), reached_(reached), root_(root), warnings_(warnings), elements_(elements), liner_(text) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(number_integer_t v) { return Value(v); }
  bool number_unsigned(number_unsigned_t v) { return Value(v); }
  bool number_float(number_float_t v, const string_t&) { return Value(v); }
  bool string(string_t& v) { return Value(std::move(v)); }
  bool binary(binary_t& v) { return Value(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& k) {
    json& object = *levels_.back().value;
    auto& members = object.get_ref<json::object_t&>();
    if (elements_) key_ = k;
    auto [it, fresh] = members.try_emplace(std::move(k));
    if (!fresh) Duplicate(it->first);
    slot_ = &it->second;
    return true;
  }

  bool parse_error(std::size_t at, const std::string& lastToken, const nlohmann::detail::exception& ex) {
    return fault.Note(at, lastToken, ex);
  }

  // After the parse: one warning for the duplicates past the first few.
  void Finish() {
    if (duplicates_ > kMaxWarnings) {
      JsonTextError more = firstUnlisted_;
      more.reason = std::to_string(duplicates_ - kMaxWarnings) + " more duplicate keys; the last of each counts";
      warnings_.push_back(more);
    }
  }

  Fault fault;

 private:
  struct Level {
    json* value = nullptr;
    std::string pointer;  // kept only when arrays are streamed
    bool streamed = false;
    std::size_t taken = 0;
  };

  // Where the next value goes: the document, the end of an array or the
  // member whose key came last.
  json* Place(json&& v) {
    if (levels_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& parent = *levels_.back().value;
    if (parent.is_array()) {
      auto& items = parent.get_ref<json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  bool Value(json&& v) {
    Place(std::move(v));
    Hand();
    return true;
  }

  bool Open(json&& v) {
    Level level;
    level.value = Place(std::move(v));
    if (elements_) {
      level.pointer = PointerOfNext();
      level.streamed = level.value->is_array() && std::find(elements_->arrays.begin(), elements_->arrays.end(),
                                                            level.pointer) != elements_->arrays.end();
    }
    levels_.push_back(std::move(level));
    return true;
  }

  bool Close() {
    levels_.pop_back();
    Hand();
    return true;
  }

  // The pointer of the value just placed below the innermost open level.
  std::string PointerOfNext() const {
    if (levels_.empty()) return "";
    const Level& parent = levels_.back();
    if (parent.value->is_object()) {
      std::string out = parent.pointer + "/";
      for (char c : key_) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
      return out;
    }
    const std::size_t index = parent.streamed ? parent.taken : parent.value->size() - 1;
    return parent.pointer + "/" + std::to_string(index);
  }

  // A value just completed in a streamed array goes to the caller.
  void Hand() {
    if (levels_.empty() || !levels_.back().streamed) return;
    Level& array = levels_.back();
    auto& items = array.value->get_ref<json::array_t&>();
    json element = std::move(items.back());
    items.clear();
    elements_->take(array.pointer, array.taken++, element);
  }

  void Duplicate(const std::string& k) {
    ++duplicates_;
    if (duplicates_ > kMaxWarnings + 1) return;
    // The parser has just read the key's closing quote; its opening quote is
    // the first one before it that no backslash escapes.
    std::size_t open = static_cast<std::size_t>(*reached_ - text_.data()) - 1;
    while (open > 0) {
      --open;
      if (text_[open] != '"') continue;
      std::size_t slashes = 0;
      while (open > slashes && text_[open - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) break;
    }
    JsonTextError w;
    liner_.Place(open + 1, w);
    w.reason = "duplicate key " + json(k).dump(-1, ' ', false, json::error_handler_t::replace) + "; the last one counts";
    if (duplicates_ > kMaxWarnings) firstUnlisted_ = w;
    else warnings_.push_back(std::move(w));
  }

  std::string_view text_;
  const char* const* reached_;
  json& root_;
  std::vector<JsonTextError>& warnings_;
  const JsonText::Elements* elements_;
  Liner liner_;
  std::vector<Level> levels_;
  json* slot_ = nullptr;
  std::string key_;
  std::size_t duplicates_ = 0;
  JsonTextError firstUnlisted_;
};

// Fills `error` from what the parser reported.
void Describe(std::string_view text, const Fault& fault, const std::string& fallback, JsonTextError& error) {
  error = {};
  if (!fault.found) {
    error.reason = ReasonOf(fallback);
    Locate(text, text.size() + 1, error);
  } else if (fault.id == 406) {
    // The offset lies after the number; point at its first digit.
    const std::size_t start = fault.position >= fault.token.size() ? fault.position - fault.token.size() : 0;
    Locate(text, start + 1, error);
    error.reason = "number too large for a double: " + fault.token;
  } else {
    Locate(text, fault.position, error);
    error.reason = ReasonOf(fault.what);
  }
}

// What no parse may pass: a NUL byte, nesting past the limit.
bool Screen(std::string_view text, JsonTextError& error) {
  // The parser takes a NUL byte for the end of the text: whatever followed
  // it passed unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    error = {};
    Locate(text, nul + 1, error);
    error.reason = "a NUL byte; JSON text has none";
    return false;
  }
  if (const std::size_t at = TooDeepAt(text)) {
    error = {};
    Locate(text, at, error);
    error.reason = "nested deeper than " + std::to_string(JsonText::kMaxDepth) + " levels";
    return false;
  }
  return true;
}

bool Build(std::string_view text, const JsonText::Elements* elements, json& out, JsonTextError& error,
           std::vector<JsonTextError>& warnings) {
  out = nullptr;
  if (!Screen(text, error)) return false;
  if (elements) {
    // Check the whole text before any element leaves.
    FaultFinder finder;
    bool ok = false;
    try {
      ok = json::sax_parse(text.begin(), text.end(), &finder);
    } catch (const std::exception& e) {
      Describe(text, finder.fault, e.what(), error);
      return false;
    }
    if (!ok) {
      Describe(text, finder.fault, "the parser gave up", error);
      return false;
    }
  }
  const char* reached = text.data();
  const std::size_t warned = warnings.size();
  Builder builder(text, &reached, out, warnings, elements);
  bool ok = false;
  std::string thrown = "the parser gave up";
  try {
    ok = json::sax_parse(Cursor(text.data(), &reached), Cursor(text.data() + text.size(), &reached), &builder);
  } catch (const std::exception& e) {
    thrown = e.what();
  }
  if (ok) {
    builder.Finish();
    return true;
  }
  out = nullptr;
  warnings.resize(warned);
  Describe(text, builder.fault, thrown, error);
  return false;
}

}  // namespace

LoadError JsonText::ReadFile(const std::string& path, std::string& text) {
  return LoadError::FromRead(RegularFile::Read(path, text, kMaxFileBytes), path,
                             std::to_string(kMaxFileBytes >> 20) + " MiB a JSON file");
}

std::string JsonTextError::Place() const { return "line " + std::to_string(line) + ", column " + std::to_string(column); }

bool JsonText::Parse(std::string_view text, json& out, JsonTextError& error, std::vector<JsonTextError>& warnings) {
  return Build(text, nullptr, out, error, warnings);
}

bool JsonText::Parse(std::string_view text, json& out, JsonTextError& error) {
  std::vector<JsonTextError> ignored;
  return Build(text, nullptr, out, error, ignored);
}

bool JsonText::ParseStreaming(std::string_view text, const Elements& elements, json& out, JsonTextError& error,
                              std::vector<JsonTextError>& warnings) {
  return Build(text, &elements, out, error, warnings);
}

}  // namespace engine
