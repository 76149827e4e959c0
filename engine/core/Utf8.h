#pragma once
// Utf8: conversions between UTF-8 bytes and code points, UTF-16 and UTF-32,
// and validity checks. The work is done by the utf8cpp library.
//
// The engine keeps text as UTF-8 in std::string. Nothing here throws: input
// that is not well-formed is answered with U+FFFD (the replacement
// character) in place of each bad piece, so a bad byte never loses the text
// around it. All functions are pure and may be called from any thread.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Utf8 {
 public:
  static constexpr char32_t kReplacement = U'\uFFFD';
  static constexpr std::size_t npos = std::string_view::npos;

  // True when `bytes` is well-formed UTF-8 (no overlong forms, no encoded
  // surrogates, nothing above U+10FFFF, no cut-off sequence).
  static bool IsValid(std::string_view bytes);
  // Byte offset of the first byte that starts an ill-formed sequence, or
  // npos when the whole text is valid.
  static std::size_t FindInvalid(std::string_view bytes);
  // A valid copy: each ill-formed sequence becomes U+FFFD.
  static std::string Sanitize(std::string_view bytes);

  // Encoding to UTF-8. Code points that cannot be encoded (surrogates
  // U+D800..U+DFFF, values above U+10FFFF) and unpaired UTF-16 surrogates
  // each become U+FFFD.
  static std::string Encode(char32_t codePoint);
  static std::string FromCodePoints(std::span<const char32_t> codePoints);
  static std::string FromUtf32(std::u32string_view text);
  static std::string FromUtf16(std::u16string_view text);

  // Decoding from UTF-8; ill-formed sequences are decoded as U+FFFD.
  static std::u32string ToUtf32(std::string_view bytes);
  static std::u16string ToUtf16(std::string_view bytes);
  // Number of code points (ill-formed sequences count as one each).
  static std::size_t Length(std::string_view bytes);
};

}  // namespace engine
