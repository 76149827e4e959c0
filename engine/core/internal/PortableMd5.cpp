/*
 * Computes an MD5 digest by folding the input, 64 bytes at a time, into four 32-bit words. Compute
 * runs Block over the whole blocks in place, then over a padded copy of the rest, and writes the
 * words out low byte first. Each block starts from the state the last one left, so blocks must run
 * in order.
 */
#include "engine/core/internal/PortableMd5.h"

#include <cmath>
#include <cstring>

namespace engine::core_internal {
namespace {

// n must stay within 1 to 31, as a shift by 32 is undefined; kShift holds 4 to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The 64 additive constants: the integer part of |sin(i + 1)| x 2^32.
struct SineTable {
  std::uint32_t k[64];
  SineTable() {
    for (int i = 0; i < 64; ++i)
      k[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  }
};

// Shift amounts: four per round, repeated over its sixteen steps.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Block(std::uint32_t state[4], const std::uint8_t* block) {
  static const SineTable table;
  std::uint32_t m[16];
  // Built by shifts, so the host's byte order and alignment don't matter: 01 02 03 04 reads as
  // 0x04030201.
  for (std::size_t i = 0; i < 16; ++i)
    m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 | std::uint32_t(block[i * 4 + 2]) << 16 |
           std::uint32_t(block[i * 4 + 3]) << 24;
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f;
    int word;
    switch (round) {
      case 0: f = (b & c) | (~b & d), word = i; break;
      // i runs on across rounds: step 16 takes word 81 % 16 = 1, step 17 word 6.
      case 1: f = (d & b) | (~d & c), word = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d, word = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d), word = (7 * i) % 16; break;
    }
    f += a + table.k[i] + m[word];
    a = d;
    d = c;
    c = b;
    b += RotateLeft(f, kShift[round][i % 4]);
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

std::array<std::uint8_t, 16> PortableMd5::Compute(const void* data, std::size_t size) {
  std::uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t whole = size - size % 64;
  for (std::size_t at = 0; at < whole; at += 64) Block(state, bytes + at);
  // The tail, the 0x80 marker, zeros up to 56 bytes into a block, then the
  // length in bits (little-endian): one block or two.
  std::uint8_t tail[128] = {};
  const std::size_t rest = size - whole;
  // Empty input may come with a null pointer, which memcpy must not be given.
  if (rest > 0) std::memcpy(tail, bytes + whole, rest);
  tail[rest] = 0x80;
  // Marker and length need 9 bytes: a rest of 55 fills one block exactly, 56 needs a second.
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t at = 0; at < tailSize; at += 64) Block(state, tail + at);
  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace engine::core_internal
