// The sound files the scenes name: each exists, decodes through the mixer the
// game plays with, has sound in it and stays below full scale; the music
// loops without a click or a burst of treble at the seam; the effects sit
// within a few dB of one another and the music below them; and every clip
// keeps to the game's key, D major.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "support/MixerDecoder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kAssets = fs::path(QUINDLE_SOURCE_DIR) / "assets";

void CollectSounds(const json& j, const std::string& file, std::map<std::string, std::set<std::string>>& out) {
  if (j.is_object()) {
    if (auto it = j.find("asset"); it != j.end() && it->is_string()) {
      const std::string& path = it->get_ref<const std::string&>();
      if (path.ends_with(".ogg") || path.ends_with(".wav")) out[path].insert(file);
    }
    for (const auto& [key, value] : j.items()) CollectSounds(value, file, out);
  } else if (j.is_array()) {
    for (const json& e : j) CollectSounds(e, file, out);
  }
}

// Every sound path named in a scene or template, with the files naming it.
std::map<std::string, std::set<std::string>> NamedSounds() {
  std::map<std::string, std::set<std::string>> out;
  for (const char* folder : {"scenes", "resources"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      json j = json::parse(in, nullptr, false);
      if (!j.is_discarded()) CollectSounds(j, fs::relative(entry.path(), kAssets).string(), out);
    }
  }
  return out;
}

// Figures of one clip, decoded by the mixer the game plays with.
class Decoder : public MixerDecoder {
 public:
  bool Samples(const fs::path& file, std::vector<float>& out) { return MixerDecoder::Samples(file.string(), out); }

  struct Figures {
    double seconds = 0;
    double peak = 0;          // largest sample magnitude, 1 = full scale
    double rmsDb = -200;      // over the whole clip
    double loudestDb = -200;  // loudest 100 ms
    // The jump from the last sample back to the first, against the 99th
    // percentile of the steps between neighbouring samples. The codec's
    // edges alone make it 1 to 3; a loop cut without care is 6 to 30.
    double seamRatio = 0;
  };
  // False when the file does not decode.
  bool Measure(const fs::path& file, Figures& f) {
    std::vector<float> samples;
    if (!Samples(file, samples)) return false;
    const float* s = samples.data();
    const size_t frames = samples.size() / 2;
    f.seconds = frames / 48000.0;
    std::vector<double> sums(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
      f.peak = std::max({f.peak, double(std::fabs(s[2 * i])), double(std::fabs(s[2 * i + 1]))});
      sums[i + 1] = sums[i] + 0.5 * (double(s[2 * i]) * s[2 * i] + double(s[2 * i + 1]) * s[2 * i + 1]);
    }
    auto db = [](double meanSquare) { return meanSquare > 0 ? 10 * std::log10(meanSquare) : -200.0; };
    if (frames) f.rmsDb = db(sums[frames] / frames);
    const size_t width = std::min<size_t>(frames, 4800);
    for (size_t start = 0; width && start + width <= frames; start += 480)
      f.loudestDb = std::max(f.loudestDb, db((sums[start + width] - sums[start]) / width));
    if (frames > 1) {
      std::vector<float> steps;
      for (size_t i = 1; i < frames; i += 7)
        for (int c = 0; c < 2; ++c) steps.push_back(std::fabs(s[2 * i + c] - s[2 * (i - 1) + c]));
      std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
      const double typical = std::max(1e-6f, steps[steps.size() * 99 / 100]);
      for (int c = 0; c < 2; ++c)
        f.seamRatio = std::max(f.seamRatio, std::fabs(s[c] - s[2 * (frames - 1) + c]) / typical);
    }
    return true;
  }
};

}  // namespace

TEST(SoundAssets, EveryNamedClipExistsDecodesIsAudibleAndDoesNotClip) {
  auto named = NamedSounds();
  ASSERT_FALSE(named.empty()) << "no scene names a sound";
  Decoder decoder;
  if (!decoder.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  std::vector<double> effects, music, letters;
  for (const auto& [path, files] : named) {
    const std::string where = path + " (named in " + *files.begin() + ")";
    const fs::path file = kAssets / path;
    ASSERT_TRUE(fs::exists(file)) << where << ": no such file";
    Decoder::Figures f;
    ASSERT_TRUE(decoder.Measure(file, f)) << where << ": does not decode: " << Mix_GetError();
    EXPECT_GT(f.seconds, 0.1) << where;
    EXPECT_GT(f.loudestDb, -40) << where << ": silent";
    EXPECT_LT(f.peak, 0.98) << where << ": reaches full scale";
    if (path.starts_with("sounds/music/")) {
      music.push_back(f.rmsDb);
      EXPECT_LT(f.seamRatio, 4.0) << where << ": clicks where it loops";
    } else if (path.starts_with("sounds/sfx/QuoteChunk")) {
      letters.push_back(f.loudestDb);
    } else {
      effects.push_back(f.loudestDb);
    }
  }
  // Loudness: the effects' loudest moments within 6 dB of one another, the
  // music's level below the quietest effect. Letters come several at once
  // and sit below every other effect.
  ASSERT_FALSE(effects.empty());
  auto [quiet, loud] = std::minmax_element(effects.begin(), effects.end());
  EXPECT_LT(*loud - *quiet, 6.0);
  for (double m : music) EXPECT_LT(m, *quiet);
  for (double l : letters) EXPECT_LT(l, *quiet - 2.0);
}

namespace {

// Share of a clip's pitched energy on each pitch class (0 = C): the power at
// the notes MIDI 45 to 96 (A2 to C7), measured with a Hann-windowed Goertzel
// filter on blocks of a third of a second spread over the clip.
std::array<double, 12> PitchClassShares(const std::vector<float>& stereo) {
  const size_t frames = stereo.size() / 2, block = 16384;
  std::array<double, 12> shares{};
  if (frames < block) return shares;
  std::vector<double> mono(block), window(block);
  for (size_t i = 0; i < block; ++i) window[i] = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(block - 1));
  const size_t hop = std::max(block, (frames - block) / 48);
  for (size_t start = 0; start + block <= frames; start += hop) {
    for (size_t i = 0; i < block; ++i)
      mono[i] = window[i] * 0.5 * (double(stereo[2 * (start + i)]) + stereo[2 * (start + i) + 1]);
    for (int note = 45; note <= 96; ++note) {
      const double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      const double coeff = 2 * std::cos(2 * M_PI * freq / 48000.0);
      double s1 = 0, s2 = 0;
      for (double x : mono) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      shares[size_t(note % 12)] += s1 * s1 + s2 * s2 - coeff * s1 * s2;
    }
  }
  double total = 0;
  for (double e : shares) total += e;
  if (total > 0)
    for (double& e : shares) e /= total;
  return shares;
}

// A fourth-order high-pass at 4 kHz (two RBJ biquads, Butterworth Q) over
// mono samples.
std::vector<double> Treble(const std::vector<double>& x) {
  const double w = 2 * M_PI * 4000.0 / 48000.0, alpha = std::sin(w) / (2 * M_SQRT1_2), c = std::cos(w);
  const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0, a1 = -2 * c / a0,
               a2 = (1 - alpha) / a0;
  std::vector<double> y = x;
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : y) {
      const double in = v, out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = in, y2 = y1, y1 = out;
      v = out;
    }
  }
  return y;
}

}  // namespace

TEST(SoundAssets, EveryClipKeepsToTheKeyOfDMajor) {
  // D major: D E F# G A B C#. A note outside it (F natural, C natural, the
  // old modes' notes) shows as its share of the pitched energy; what little
  // lies outside here is the overtones and the edges of the measure.
  const std::set<int> key{2, 4, 6, 7, 9, 11, 1};
  Decoder decoder;
  if (!decoder.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  for (const auto& [path, files] : NamedSounds()) {
    std::vector<float> samples;
    ASSERT_TRUE(decoder.Samples(kAssets / path, samples)) << path;
    if (samples.size() < size_t{2} * 16384) continue;  // a tick too short to measure
    const std::array<double, 12> shares = PitchClassShares(samples);
    double outside = 0;
    for (int pc = 0; pc < 12; ++pc)
      if (!key.count(pc)) outside += shares[size_t(pc)];
    EXPECT_LT(outside, 0.06) << path << ": " << 100 * outside << " % of its pitched energy lies outside D major";
    EXPECT_LT(shares[5], 0.03) << path << ": F natural at " << 100 * shares[5] << " %";
  }
}

TEST(SoundAssets, MusicLoopSeamsAreNoBrighterThanTheMusicAroundThem) {
  // Played as a loop, the end of a piece runs into its start. The treble in
  // the 20 ms across that seam is held against the 20 ms windows of the
  // second on either side: a note's attack cut at the seam, or a jump, shows
  // as a burst there (15 to 25 dB when the loop began on the first chord).
  Decoder decoder;
  if (!decoder.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  for (const auto& [path, files] : NamedSounds()) {
    if (!path.starts_with("sounds/music/")) continue;
    std::vector<float> s;
    ASSERT_TRUE(decoder.Samples(kAssets / path, s)) << path;
    const size_t frames = s.size() / 2, second = 48000, window = 960;
    ASSERT_GT(frames, 4 * second) << path;
    // 1.5 s before the seam (the first half second lets the filter settle)
    // and 1 s after it.
    std::vector<double> mono;
    for (size_t i = frames - 3 * second / 2; i < frames; ++i) mono.push_back(0.5 * (double(s[2 * i]) + s[2 * i + 1]));
    for (size_t i = 0; i < second; ++i) mono.push_back(0.5 * (double(s[2 * i]) + s[2 * i + 1]));
    const std::vector<double> treble = Treble(mono);
    auto energy = [&](size_t from) {
      double e = 0;
      for (size_t i = from; i < from + window; ++i) e += treble[i] * treble[i];
      return e / double(window);
    };
    const size_t seam = 3 * second / 2;
    const double atSeam = energy(seam - window / 2);
    std::vector<double> around;
    for (size_t from = second / 2; from + window <= treble.size(); from += window)
      if (from + window <= seam - window || from >= seam + window) around.push_back(energy(from));
    std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
    const double median = std::max(around[around.size() / 2], 1e-20);
    EXPECT_LT(10 * std::log10(atSeam / median), 6.0) << path << ": the seam is brighter than the music around it";
  }
}
