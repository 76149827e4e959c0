/*
 * Converts text with utf8cpp and puts U+FFFD where the input is malformed. Decoding and counting
 * first run the bytes through Sanitize, because the library's checked calls throw on bad input;
 * encoding goes through Append, which swaps a bad code point before the library sees it. Only
 * FromUtf16 lets the library throw, and catches it.
 */
#include "engine/core/Utf8.h"

#include <utf8cpp/utf8.h>

#include <iterator>

namespace engine {
namespace {

bool Encodable(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

void Append(char32_t cp, std::string& out) {
  utf8::append(static_cast<utf8::uint32_t>(Encodable(cp) ? cp : Utf8::kReplacement), std::back_inserter(out));
}

// The mask keeps the top six bits, so 0xD800 to 0xDBFF match and the trail surrogates from 0xDC00
// do not.
bool IsLeadSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }

}  // namespace

bool Utf8::IsValid(std::string_view bytes) { return utf8::is_valid(bytes.begin(), bytes.end()); }

std::size_t Utf8::FindInvalid(std::string_view bytes) {
  auto at = utf8::find_invalid(bytes.begin(), bytes.end());
  return at == bytes.end() ? npos : static_cast<std::size_t>(at - bytes.begin());
}

std::string Utf8::Sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(out), kReplacement);
  return out;
}

std::string Utf8::Encode(char32_t codePoint) {
  std::string out;
  Append(codePoint, out);
  return out;
}

std::string Utf8::FromCodePoints(std::span<const char32_t> codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t cp : codePoints) Append(cp, out);
  return out;
}

std::string Utf8::FromUtf32(std::u32string_view text) { return FromCodePoints(std::span(text.data(), text.size())); }

std::string Utf8::FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  try {
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
  } catch (const utf8::invalid_utf16&) {
    // Some surrogate is unpaired: convert unit by unit (a pair at a time
    // where a lead surrogate starts one) so only the bad units are replaced.
  }
  // The failed attempt left the text before the bad unit in `out`; without the clear it would
  // appear twice.
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    // For 0xD83D followed by 'A', the pair throws, U+FFFD is written and one unit is consumed, so
    // 'A' is converted on the next pass. A lead at the very end is tried alone and replaced.
    std::size_t units = (IsLeadSurrogate(text[i]) && i + 1 < text.size()) ? 2 : 1;
    std::string piece;
    try {
      utf8::utf16to8(text.begin() + i, text.begin() + i + units, std::back_inserter(piece));
    } catch (const utf8::invalid_utf16&) {
      piece.clear();
      Append(kReplacement, piece);
      units = 1;  // the unit after a lone lead surrogate is looked at on its own
    }
    out += piece;
    i += units;
  }
  return out;
}

std::u32string Utf8::ToUtf32(std::string_view bytes) {
  std::string valid = Sanitize(bytes);
  std::u32string out;
  out.reserve(valid.size());
  utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::u16string Utf8::ToUtf16(std::string_view bytes) {
  std::string valid = Sanitize(bytes);
  std::u16string out;
  // Enough for any text: a character of 1 to 3 bytes gives one unit and one of 4 bytes gives two.
  out.reserve(valid.size());
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

std::size_t Utf8::Length(std::string_view bytes) {
  std::string valid = Sanitize(bytes);
  return static_cast<std::size_t>(utf8::distance(valid.begin(), valid.end()));
}

}  // namespace engine
