#pragma once
// Md5: MD5 digests of byte strings, computed by OpenSSL's EVP interface (in
// the web build, which has no OpenSSL, by a portable implementation).
//
// Used for identity hash codes of level objects (the game hashes text as its
// UTF-8 bytes, see Utf8.h), never for anything that needs security.
// All functions are pure and may be called from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  // The raw 16-byte digest. Should the crypto library refuse the computation
  // (for example MD5 disabled by a FIPS policy), an error line is logged and
  // an all-zero digest returned.
  static Digest Raw(std::span<const std::uint8_t> bytes);
  static Digest Raw(std::string_view bytes);

  // The digest as 32 lower-case hexadecimal characters.
  static std::string Hex(std::span<const std::uint8_t> bytes);
  static std::string Hex(std::string_view bytes);

  // Lower-case hex text of a digest already computed.
  static std::string ToHex(const Digest& digest);
};

}  // namespace engine
