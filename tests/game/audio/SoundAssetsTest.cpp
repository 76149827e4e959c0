// The sound files the scenes name: each exists, decodes through the mixer the
// game plays with, has sound in it and stays below full scale; the music
// loops without a click; the effects sit within a few dB of one another and
// the music below them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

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

// The mixer on SDL's dummy driver, decoding to float stereo.
class Decoder {
 public:
  Decoder() {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    open_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    Mix_Init(MIX_INIT_OGG);
    open_ = open_ && Mix_OpenAudio(48000, AUDIO_F32SYS, 2, 1024) == 0;
  }
  ~Decoder() {
    if (open_) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool open() const { return open_; }

  struct Figures {
    double seconds = 0;
    double peak = 0;        // largest sample magnitude, 1 = full scale
    double rmsDb = -200;    // over the whole clip
    double loudestDb = -200;  // loudest 100 ms
    // The jump from the last sample back to the first, against the 99th
    // percentile of the steps between neighbouring samples. The codec's
    // edges alone make it 1 to 3; a loop cut without care is 6 to 30.
    double seamRatio = 0;
  };
  // False when the file does not decode.
  bool Measure(const fs::path& file, Figures& f) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) return false;
    const float* s = reinterpret_cast<const float*>(chunk->abuf);
    const size_t frames = chunk->alen / (2 * sizeof(float));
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
    Mix_FreeChunk(chunk);
    return true;
  }

 private:
  bool open_ = false;
};

}  // namespace

TEST(SoundAssets, EveryNamedClipExistsDecodesIsAudibleAndDoesNotClip) {
  auto named = NamedSounds();
  ASSERT_FALSE(named.empty()) << "no scene names a sound";
  Decoder decoder;
  if (!decoder.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  std::vector<double> effects, music;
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
    } else {
      effects.push_back(f.loudestDb);
    }
  }
  // Loudness: the effects' loudest moments within 6 dB of one another, the
  // music's level below the quietest effect.
  ASSERT_FALSE(effects.empty());
  auto [quiet, loud] = std::minmax_element(effects.begin(), effects.end());
  EXPECT_LT(*loud - *quiet, 6.0);
  for (double m : music) EXPECT_LT(m, *quiet);
}
