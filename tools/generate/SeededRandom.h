#pragma once
// SeededRandom: the generator's own random numbers (SplitMix64). The standard
// library's distributions differ between library versions; these do not, so
// one seed makes the same room on every machine and in the browser build.
#include <cstdint>
#include <vector>

class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : _state(seed) {}

  uint64_t Next() {
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  // A number from 0 up to (not including) 1, on a grid of 2^-24.
  double Unit() { return static_cast<double>(Next() >> 40) / static_cast<double>(1ull << 24); }
  double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Range(0, static_cast<int>(v.size()) - 1))]; }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(Next() % i)]);
  }

 private:
  uint64_t _state;
};
