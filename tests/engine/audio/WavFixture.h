/*
 * Builds a short tone in memory and puts it on disk for a test to load. MakeWav lays out a 44-byte
 * header and the samples through PutLe, WriteWav hands those bytes to WriteFile, and the test
 * opens the returned path. The folder must exist before a write and outlive the use of the path,
 * so a TempDir is made first and kept in scope.
 */
#pragma once
// Test helpers: a temporary folder and tiny PCM WAV files written into it.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testing_audio {

// A fresh folder under the system's temp folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("quindle-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload stores a failure instead of throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Lowest byte first: 0x1234 in 2 bytes gives 0x34, 0x12.
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// 16-bit PCM WAV bytes of a quiet 440 Hz tone.
inline std::vector<std::uint8_t> MakeWav(double seconds, int rate = 8000, int channels = 1) {
  const auto frames = std::uint32_t(std::lround(seconds * rate));
  // Half a second at 8000 Hz mono is 4000 frames and 8000 data bytes; the RIFF size, which leaves
  // out its own first 8 bytes, is then 8036.
  const std::uint32_t dataBytes = frames * std::uint32_t(channels) * 2;
  std::vector<std::uint8_t> out;
  for (char c : std::string("RIFF")) out.push_back(std::uint8_t(c));
  PutLe(out, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) out.push_back(std::uint8_t(c));
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, std::uint32_t(channels), 2);
  PutLe(out, std::uint32_t(rate), 4);
  PutLe(out, std::uint32_t(rate * channels * 2), 4);
  PutLe(out, std::uint32_t(channels * 2), 2);
  PutLe(out, 16, 2);
  for (char c : std::string("data")) out.push_back(std::uint8_t(c));
  PutLe(out, dataBytes, 4);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const auto sample = std::int16_t(2000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * f / rate));
    for (int c = 0; c < channels; ++c) PutLe(out, std::uint16_t(sample), 2);
  }
  return out;
}

inline std::filesystem::path WriteFile(const std::filesystem::path& dir, const std::string& fileName,
                                       const std::vector<std::uint8_t>& bytes) {
  auto path = dir / fileName;
  // The stream is a temporary, so the file is flushed and closed before the path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

inline std::filesystem::path WriteWav(const std::filesystem::path& dir, const std::string& name, double seconds,
                                      int rate = 8000, int channels = 1) {
  return WriteFile(dir, name + ".wav", MakeWav(seconds, rate, channels));
}

}  // namespace testing_audio
