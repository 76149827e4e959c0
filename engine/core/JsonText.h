#pragma once
// JsonText: parses JSON text without ever throwing, for every loader of the
// engine and the game (scenes, templates, materials, shaders, solutions,
// input scripts, the preferences store).
//
// The JSON library reports a syntax error as a parse error but a number too
// large for a double ("1e400") as an out-of-range error; a loader that caught
// only the first let the second abort the game. Here both, and anything else
// the parser may raise, come back as one JsonTextError with the place of the
// fault, so a loader writes its usual one line and goes on. Text nested
// deeper than kMaxDepth is refused the same way, at the bracket that goes
// past the limit, and so is text with a NUL byte (the parser stopped there
// and let whatever followed pass).
//
// A key that appears twice in one object is no error (the last one counts,
// as it always did, so files written that way still load) but comes back as
// a warning with its place, which the loader writes beside its file name.
//
// A long list need not be held whole: ParseStreaming hands the elements of
// the arrays it is told of to the caller one by one and keeps none of them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/LoadError.h"

namespace engine {

struct JsonTextError {
  // Place of the offending text: byte offset from 1, and line and column
  // from 1 (the column counts bytes).
  std::size_t byte = 0;
  std::size_t line = 0;
  std::size_t column = 0;
  // The parser's reason, without its exception prefix, e.g.
  // "syntax error while parsing value - invalid literal; last read: 'x'" or
  // "number too large for a double: 1e400".
  std::string reason;

  // "line 3, column 14".
  std::string Place() const;
};

class JsonText {
 public:
  // A JSON file the game reads is at most this large (the largest shipped
  // one is well under 1 MiB); ReadFile refuses a larger one unread.
  static constexpr std::uintmax_t kMaxFileBytes = 32u << 20;
  // The whole file into `text`; otherwise an error (Missing, NotAFile,
  // TooLarge, Unreadable) naming the file by `path`, its reason in words
  // ("the file has 40000000 bytes, more than the 32 MiB a JSON file may
  // have").
  static LoadError ReadFile(const std::string& path, std::string& text);

  // Arrays and objects nest at most this deep (the game's files stay far
  // below; the loaders that walk a document recurse).
  static constexpr int kMaxDepth = 256;

  // True with `out` set on success; false with `error` filled (and `out`
  // left null) when the text is not JSON the game can hold. A key seen
  // again in one object adds a warning ("duplicate key \"speed\"; the last
  // one counts", placed at the second key) and the later value is kept.
  static bool Parse(std::string_view text, nlohmann::json& out, JsonTextError& error,
                    std::vector<JsonTextError>& warnings);
  // The same for callers that have nowhere to write warnings.
  static bool Parse(std::string_view text, nlohmann::json& out, JsonTextError& error);

  // Arrays whose elements go to `take` as each one is complete instead of
  // into the document: `arrays` holds their JSON pointers ("" for the
  // document itself, "/events" for the member of the top object). They stay
  // in `out` as empty arrays. The text is checked whole first, so `take`
  // sees elements only of text that parses.
  struct Elements {
    std::vector<std::string> arrays;
    std::function<void(const std::string& array, std::size_t index, nlohmann::json& element)> take;
  };
  static bool ParseStreaming(std::string_view text, const Elements& elements, nlohmann::json& out,
                             JsonTextError& error, std::vector<JsonTextError>& warnings);
};

}  // namespace engine
