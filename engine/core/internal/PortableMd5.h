#pragma once
// Internal to the core module: MD5 written out in full, for builds without
// OpenSSL (the web build). Md5 uses it there; the desktop suite checks it
// against OpenSSL's digests. Pure; any thread.
#include <array>
#include <cstddef>
#include <cstdint>

namespace engine::core_internal {

class PortableMd5 {
 public:
  static std::array<std::uint8_t, 16> Compute(const void* data, std::size_t size);
};

}  // namespace engine::core_internal
