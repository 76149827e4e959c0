/*
 * Pins the exact results of converting between code points, UTF-16 and UTF-8. Well-formed text has
 * to survive the trip both ways. Input that cannot be encoded or decoded has to come out as U+FFFD
 * while the good text around it is kept. Expected values are spelled out as raw bytes, so an error
 * that two conversions share cannot cancel itself out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Utf8.h"

using namespace engine;

namespace {
const std::string kFffd = "\xEF\xBF\xBD";
}

TEST(Utf8, CodePointsEncodeAndDecodeAtEveryLength) {
  // The values sit on both sides of the length limits: 0x7F and 0x80 take one and two bytes, 0x7FF
  // and 0x800 two and three, 0xFFFF and 0x10000 three and four. Zero is built with a count, since
  // a literal would end at its first null.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {U'\0', std::string(1, '\0')},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, kFffd},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, bytes] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_EQ(Utf8::Encode(cp), bytes);
    EXPECT_TRUE(Utf8::IsValid(bytes));
    EXPECT_EQ(Utf8::ToUtf32(bytes), std::u32string(1, cp));
    EXPECT_EQ(Utf8::Length(bytes), 1u);
  }
  const std::u32string text = U"a\u00e9\u20ac\U0001F600z";
  const std::string bytes = Utf8::FromUtf32(text);
  EXPECT_EQ(bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8::FromCodePoints(std::vector<char32_t>(text.begin(), text.end())), bytes);
  EXPECT_EQ(Utf8::ToUtf32(bytes), text);
  EXPECT_EQ(Utf8::Length(bytes), 5u);
}

TEST(Utf8, Utf16SurrogatePairsRoundTrip) {
  const std::u16string text = u"x\u00e9\U0001F600\U0010FFFF";
  ASSERT_EQ(text.size(), 6u);  // two pairs
  const std::string bytes = Utf8::FromUtf16(text);
  EXPECT_EQ(bytes, "x\xC3\xA9\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  EXPECT_EQ(Utf8::ToUtf16(bytes), text);
  EXPECT_EQ(Utf8::FromUtf16(u""), "");
}

TEST(Utf8, UnencodableInputBecomesReplacementCharacter) {
  EXPECT_EQ(Utf8::Encode(0xD800), kFffd);
  EXPECT_EQ(Utf8::Encode(0xDFFF), kFffd);
  EXPECT_EQ(Utf8::Encode(0x110000), kFffd);
  EXPECT_EQ(Utf8::FromUtf32(std::u32string{U'a', char32_t(0xD834), U'b'}), "a" + kFffd + "b");

  // Unpaired surrogates in UTF-16: only the bad unit is replaced.
  struct Case {
    // The inputs are lists of units, since a string literal cannot hold an unpaired surrogate.
    std::u16string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{u'a', char16_t(0xD83D)}, "a" + kFffd},                                               // lead at the end
      {{char16_t(0xDE00), u'b'}, kFffd + "b"},                                               // lone trail
      {{char16_t(0xD83D), u'c'}, kFffd + "c"},                                               // lead then a letter
      {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, kFffd + "\xF0\x9F\x98\x80"},  // lead, then a pair
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8::FromUtf16(c.in), c.out);
}

TEST(Utf8, IllFormedBytesAreFoundAndReplaced) {
  struct Case {
    std::string bytes;
    // Offset where the bad sequence starts, not where it breaks off: for the letters "ok" followed
    // by two of three bytes it is 2, not 4.
    std::size_t firstBad;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"ab\xFF", 2, "byte never used"},
      {"\xC3", 0, "cut-off sequence"},
      {"ok\xE2\x82", 2, "cut-off three-byte sequence"},
      {"\xC0\xAF", 0, "overlong form"},
      {"\xED\xA0\x80", 0, "encoded surrogate"},
      {"\xF4\x90\x80\x80", 0, "above U+10FFFF"},
      {"a\x80"
       "b",
       1, "stray continuation byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Utf8::IsValid(c.bytes));
    EXPECT_EQ(Utf8::FindInvalid(c.bytes), c.firstBad);
    const std::string clean = Utf8::Sanitize(c.bytes);
    EXPECT_TRUE(Utf8::IsValid(clean));
    // Only the presence of a replacement is checked here, so the number of them per bad sequence
    // stays open.
    EXPECT_NE(clean.find(kFffd), std::string::npos);
    EXPECT_EQ(clean.substr(0, c.firstBad), c.bytes.substr(0, c.firstBad));  // good text before is kept
    EXPECT_NE(Utf8::ToUtf32(c.bytes).find(Utf8::kReplacement), std::u32string::npos);
  }
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Utf8::Sanitize("a\x80"
                           "b"),
            "a" + kFffd + "b");
  EXPECT_EQ(Utf8::ToUtf16("a\xFF"), (std::u16string{u'a', char16_t(0xFFFD)}));
  EXPECT_EQ(Utf8::FindInvalid("all fine \xE2\x9C\x93"), Utf8::npos);
}
