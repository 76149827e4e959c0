#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Md5.h"
#include "engine/core/Utf8.h"
#include "engine/core/internal/PortableMd5.h"

using namespace engine;

TEST(Md5, KnownDigests) {
  // The test suite of the MD5 definition, plus two common extras.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& [input, hex] : cases) {
    EXPECT_EQ(Md5::Hex(input), hex) << input.substr(0, 20);
  }
}

TEST(Md5, RawBytesHexAndInputFormsAgree) {
  const std::string text("nul\0inside", 10);  // embedded NUL is data, not an end
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  Md5::Digest raw = Md5::Raw(text);
  EXPECT_EQ(Md5::Raw(bytes), raw);
  EXPECT_EQ(Md5::Hex(bytes), Md5::ToHex(raw));
  EXPECT_NE(Md5::Hex(text), Md5::Hex("nul"));

  std::string hex = Md5::ToHex(Md5::Raw("abc"));
  ASSERT_EQ(hex.size(), 32u);
  EXPECT_EQ(Md5::Raw("abc")[0], 0x90);
  EXPECT_EQ(Md5::Raw("abc")[15], 0x72);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(Md5, TextIsHashedAsUtf8Bytes) {
  // Level object names may hold any letters; their identity is the MD5 of
  // the UTF-8 bytes, so the same text from UTF-16 or code points must give
  // the same digest.
  const std::string utf8 = "Pi\xC3\xA8" "ce \xE2\x9C\x93";  // "Piè" "ce ✓"
  EXPECT_EQ(Md5::Hex(Utf8::FromUtf16(u"Pi\u00e8ce \u2713")), Md5::Hex(utf8));
  EXPECT_EQ(Md5::Hex(Utf8::FromUtf32(U"Pi\u00e8ce \u2713")), Md5::Hex(utf8));
  EXPECT_NE(Md5::Hex("Level3"), Md5::Hex("level3"));
}

// The web build's own MD5 (no OpenSSL there) against OpenSSL's, across every
// padding case: a tail under and over 56 bytes, whole blocks, several blocks.
TEST(Md5, PortableDigestMatchesTheCryptoLibrary) {
  std::vector<std::uint8_t> bytes(300);
  std::uint32_t x = 12345;
  for (auto& b : bytes) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::span<const std::uint8_t> part(bytes.data(), n);
    EXPECT_EQ(core_internal::PortableMd5::Compute(part.data(), n), Md5::Raw(part)) << n << " bytes";
  }
}
