#include "engine/core/Md5.h"

#if defined(__EMSCRIPTEN__)
#include "engine/core/internal/PortableMd5.h"
#else
#include <openssl/evp.h>
#endif

#include "engine/core/Log.h"

namespace engine {
namespace {

#if defined(__EMSCRIPTEN__)

// No OpenSSL in the browser build: the same digest, computed here.
Md5::Digest Compute(const void* data, std::size_t size) { return core_internal::PortableMd5::Compute(data, size); }

#else

// Fetched once: looking the algorithm up in the provider on every call
// (what EVP_md5() leads to) costs more than hashing a short name.
// The fetched object is immutable and shared by all threads; it lives until
// the process ends.
const EVP_MD* Md5Algorithm() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

Md5::Digest Compute(const void* data, std::size_t size) {
  Md5::Digest digest{};
  unsigned int length = 0;
  const EVP_MD* md = Md5Algorithm();
  // The one-shot EVP call does the context set-up and clean-up itself.
  if (md == nullptr || EVP_Digest(data, size, digest.data(), &length, md, nullptr) != 1 || length != digest.size()) {
    Log::Error("md5: the crypto library refused to compute an MD5 digest; using an all-zero digest");
    digest.fill(0);
  }
  return digest;
}

#endif

}  // namespace

Md5::Digest Md5::Raw(std::span<const std::uint8_t> bytes) { return Compute(bytes.data(), bytes.size()); }

Md5::Digest Md5::Raw(std::string_view bytes) { return Compute(bytes.data(), bytes.size()); }

std::string Md5::Hex(std::span<const std::uint8_t> bytes) { return ToHex(Raw(bytes)); }

std::string Md5::Hex(std::string_view bytes) { return ToHex(Raw(bytes)); }

std::string Md5::ToHex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0f]);
  }
  return text;
}

}  // namespace engine
