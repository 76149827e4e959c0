#include "engine/core/JsonText.h"

#include <algorithm>

namespace engine {
using nlohmann::json;

namespace {

// Reads the text again to find where the parser gave up: the exceptions carry
// the byte offset only for syntax errors, but the reading interface is told
// the offset of every fault.
class FaultFinder final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& ex) override {
    found = true;
    this->position = position;
    token = lastToken;
    id = ex.id;
    what = ex.what();
    return false;
  }

  bool found = false;
  std::size_t position = 0;  // bytes read when the fault was seen
  std::string token;
  int id = 0;
  std::string what;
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

}  // namespace

std::string JsonTextError::Place() const { return "line " + std::to_string(line) + ", column " + std::to_string(column); }

bool JsonText::Parse(std::string_view text, json& out, JsonTextError& error) {
  // The parser takes a NUL byte for the end of the text: whatever followed
  // it passed unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    out = nullptr;
    error = {};
    Locate(text, nul + 1, error);
    error.reason = "a NUL byte; JSON text has none";
    return false;
  }
  if (const std::size_t at = TooDeepAt(text)) {
    out = nullptr;
    error = {};
    Locate(text, at, error);
    error.reason = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return false;
  }
  try {
    out = json::parse(text.begin(), text.end());
    return true;
  } catch (const json::exception& e) {
    out = nullptr;
    error = {};
    FaultFinder finder;
    try {
      json::sax_parse(text.begin(), text.end(), &finder);
    } catch (const std::exception&) {
      // The finder never throws; nothing more to learn then.
    }
    if (!finder.found) {
      error.reason = ReasonOf(e.what());
      Locate(text, text.size() + 1, error);
      return false;
    }
    if (finder.id == 406) {
      // The offset lies after the number; point at its first digit.
      const std::size_t start = finder.position >= finder.token.size() ? finder.position - finder.token.size() : 0;
      Locate(text, start + 1, error);
      error.reason = "number too large for a double: " + finder.token;
    } else {
      Locate(text, finder.position, error);
      error.reason = ReasonOf(finder.what);
    }
    return false;
  }
}

}  // namespace engine
