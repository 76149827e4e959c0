// Sound of a whole level, end to end: the headless runner plays Level1 by its
// recorded solution with the recording audio device, and the record is held
// against the event trace: the start sound when play begins, one removal
// sound per removal with the last-removal sound for the last, the completion
// sound after its delay, and the music's fade-in and fade-out. Then the mix
// as a player meets it: the music under the completion sound, a quote's letters, the clicks of the buttons in a
// level and in the menu, the sound of leaving a level, and the hand-over
// from the logo to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "game/audio/MusicController.h"
#include "support/MixerDecoder.h"

namespace {

using nlohmann::json;

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

struct Sound {
  std::string clip;
  double start;
  float volume;
  json volumes;
  double stop = -1;  // -1 while still playing at the end of the run
  std::string end = {};
  double offset = 0;  // seconds into the clip where it began
  float VolumeAt(double t) const {
    float v = volume;
    for (const json& c : volumes)
      if (c[0].get<double>() <= t) v = c[1].get<float>();
    return v;
  }
};

}  // namespace

TEST(AudioPlaythrough, Level1SoundsEachMomentWhenTheTraceSaysAndTheMusicFades) {
  const std::string dir = std::string(QUINDLE_BINARY_DIR) + "/tests/audio_playthrough";
  std::filesystem::create_directories(dir);
  const std::string record = dir + "/record.json", prefs = dir + "/prefs.json";
  std::remove(record.c_str());
  std::remove(prefs.c_str());
  // The next scene opens 4 + 1.5 s after the completion; stop just after it
  // (autoplay then reports the next level as unfinished).
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Level1", "--autoplay", "--trace-events",
                                              "--prefs", prefs, "--seconds", "11.3", "--audio-record", record});
  ASSERT_NE(r.output.find("stopped by --seconds"), std::string::npos) << r.output;

  // What the scene content asks for.
  json effects = ReadJson(SourcePath("assets/resources/LevelAudio.json"));
  json music = ReadJson(SourcePath("assets/resources/LevelMusic1.json"));
  ASSERT_FALSE(effects.is_discarded());
  ASSERT_FALSE(music.is_discarded());
  const double completeDelay = effects["components"][1]["fields"]["levelCompleteRegistered"]["delay"].get<double>();
  const float musicVolume = music["components"][0]["fields"]["volume"].get<float>();

  double started = -1, completed = -1;
  std::vector<double> removals;
  for (const std::string& line : r.Lines()) {
    double t = TraceTime(line);
    if (t < 0) continue;
    if (line.find("event OnLevelInitializeDelayFinished(") != std::string::npos && started < 0) started = t;
    if (line.find("event OnRemovalTargetRemoveTriggeredNoParams(") != std::string::npos) removals.push_back(t);
    if (line.find("event OnLevelCompleteRegistered(") != std::string::npos) completed = t;
  }
  ASSERT_GT(started, 0) << r.output;
  ASSERT_GT(completed, 0) << r.output;
  ASSERT_GE(removals.size(), 2u);

  json doc = ReadJson(record);
  ASSERT_FALSE(doc.is_discarded()) << record;
  std::vector<Sound> sounds;
  for (const json& p : doc["plays"]) sounds.push_back({p["clip"], p["start"], p["volume"].get<float>(), p["volumes"]});

  // A sound starts in the frame of its event (the record's clock may be one
  // frame behind the trace's).
  const double frame = 1.0 / 60 + 1e-3;
  auto startsAt = [&](const Sound& s, double t) { return s.start >= t - frame && s.start <= t + 1e-3; };

  const std::set<std::string> ordinary{"TargetRemoved1", "TargetRemoved2", "TargetRemoved3", "TargetRemoved4"};
  std::vector<std::string> removalSounds;
  const Sound* startSound = nullptr;
  const Sound* completeSound = nullptr;
  const Sound* theme = nullptr;
  for (const Sound& s : sounds) {
    // The next level opens 5.5 s after the completion; its sounds are its own.
    if (s.start > completed + 5.4) continue;
    if (ordinary.count(s.clip) || s.clip == "LastTargetRemoved") {
      bool matched = false;
      for (double t : removals) matched = matched || startsAt(s, t);
      EXPECT_TRUE(matched) << s.clip << " at " << s.start << " is at no removal";
      removalSounds.push_back(s.clip);
    } else if (s.clip == "LevelStart") {
      startSound = &s;
    } else if (s.clip == "LevelComplete") {
      completeSound = &s;
    } else if (s.clip == "Level1") {
      theme = &s;
    } else {
      ADD_FAILURE() << "unexpected sound " << s.clip << " at " << s.start;
    }
  }
  ASSERT_EQ(removalSounds.size(), removals.size());
  for (size_t i = 0; i + 1 < removalSounds.size(); ++i) EXPECT_TRUE(ordinary.count(removalSounds[i])) << i;
  EXPECT_EQ(removalSounds.back(), "LastTargetRemoved");

  ASSERT_NE(startSound, nullptr);
  EXPECT_TRUE(startsAt(*startSound, started)) << startSound->start << " vs " << started;
  EXPECT_NEAR(started, 2.5, 2 * frame);
  ASSERT_NE(completeSound, nullptr);
  EXPECT_TRUE(startsAt(*completeSound, completed + completeDelay)) << completeSound->start;

  // The music rises from 0 over 4 s; at the win it dips under the
  // completion sound (down by the time that starts), holds the dip until
  // 2.5 s after the last removal, then fades out from there over 3 s.
  ASSERT_NE(theme, nullptr);
  EXPECT_LT(theme->start, 0.05);
  EXPECT_FLOAT_EQ(theme->volume, 0.0f);
  EXPECT_GT(theme->VolumeAt(2.0), 0.05f);
  EXPECT_LT(theme->VolumeAt(2.0), musicVolume - 0.05f);
  EXPECT_NEAR(theme->VolumeAt(4.1), musicVolume, 1e-4);
  const float dip = musicVolume * MusicController::kCompleteDuckGain;
  EXPECT_NEAR(theme->VolumeAt(completed + 0.1), musicVolume, 1e-4);
  EXPECT_NEAR(theme->VolumeAt(completeSound->start + frame), dip, 0.01f);
  EXPECT_NEAR(theme->VolumeAt(completed + 2.45), dip, 1e-4);
  EXPECT_LT(theme->VolumeAt(completed + 4.0), dip - 0.02f);
  EXPECT_LT(theme->VolumeAt(completed + 5.45), 0.02f);
}

namespace {

// One headless run with an audio record, its trace lines and its sounds.
struct RecordedRun {
  ProcessResult process;
  std::vector<Sound> sounds;
  double endTime = 0;
  // Game time of the trace's "scene NAME loaded at T" line; -1 if none.
  double SceneLoaded(const std::string& name) const {
    const std::string key = "scene " + name + " loaded at ";
    for (const std::string& line : process.Lines())
      if (auto at = line.find(key); at != std::string::npos) return std::stod(line.substr(at + key.size()));
    return -1;
  }
  std::vector<const Sound*> Of(const std::string& clip) const {
    std::vector<const Sound*> out;
    for (const Sound& s : sounds)
      if (s.clip == clip) out.push_back(&s);
    return out;
  }
};

RecordedRun Record(const std::string& name, std::vector<std::string> args, const json& prefs = json::object(),
                   const json& script = json()) {
  const std::string dir = std::string(QUINDLE_BINARY_DIR) + "/tests/audio_mix/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string record = dir + "/record.json", prefsPath = dir + "/prefs.json";
  std::ofstream(prefsPath) << prefs.dump();
  if (!script.is_null()) {
    std::ofstream(dir + "/input.json") << script.dump();
    args.insert(args.end(), {"--input", dir + "/input.json"});
  }
  args.insert(args.begin(), {"--headless", "--trace-events", "--prefs", prefsPath, "--audio-record", record});
  RecordedRun run{RunProcess(QuindleExe(), args), {}, 0};
  json doc = ReadJson(record);
  if (doc.is_discarded()) return run;
  run.endTime = doc["endTime"].get<double>();
  for (const json& p : doc["plays"])
    run.sounds.push_back({p["clip"], p["start"], p["volume"].get<float>(), p["volumes"],
                          p["stop"].is_null() ? -1.0 : p["stop"].get<double>(), p["end"], p.value("offset", 0.0)});
  return run;
}

// The game's sound files decoded by the mixer it plays them with (SDL's
// dummy driver), as float stereo at 48 kHz, by clip name.
class Clips {
 public:
  bool open() const { return decoder_.open(); }
  const std::vector<float>& Get(const std::string& clip) {
    auto it = cache_.find(clip);
    if (it != cache_.end()) return it->second;
    std::vector<float>& out = cache_[clip];
    for (const char* folder : {"sfx", "music"}) {
      if (decoder_.Samples(SourcePath("assets/sounds/") + folder + "/" + clip + ".ogg", out)) break;
    }
    return out;
  }
  // Largest sample of the clip, 1 = full scale.
  double Peak(const std::string& clip) {
    double peak = 0;
    for (float v : Get(clip)) peak = std::max(peak, double(std::fabs(v)));
    return peak;
  }

 private:
  MixerDecoder decoder_;
  std::map<std::string, std::vector<float>> cache_;
};

double Db(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-10)); }

bool IsMusic(const std::string& clip) {
  return std::filesystem::exists(SourcePath("assets/sounds/music/" + clip + ".ogg"));
}

}  // namespace

TEST(AudioMix, AQuoteLevelsLettersPatterBelowItsLoudestEffect) {
  // Level4 opens with a quote; its recorded run solves it and plays the level.
  RecordedRun run = Record("quote", {"--scene", "Level4", "--autoplay", "--seconds", "18"});
  ASSERT_NE(run.process.output.find("Quote solved"), std::string::npos) << run.process.output;
  ASSERT_FALSE(run.sounds.empty()) << run.process.output;

  // No clip starts twice at one moment, none sounds on more than four voices,
  // and no more than three letters sound together.
  std::map<std::string, std::vector<const Sound*>> byClip;
  for (const Sound& s : run.sounds) byClip[s.clip].push_back(&s);
  auto endOf = [&](const Sound& s) { return s.stop < 0 ? run.endTime : s.stop; };
  auto atOnce = [&](double t, auto&& counts) {
    int n = 0;
    for (const Sound& s : run.sounds) n += counts(s) && s.start <= t && endOf(s) > t;
    return n;
  };
  std::vector<const Sound*> letters;
  for (const auto& [clipName, plays] : byClip) {
    const std::string& clip = clipName;  // a lambda below needs a plain variable
    std::set<double> starts;
    for (const Sound* p : plays) {
      EXPECT_TRUE(starts.insert(p->start).second) << clip << " starts twice at " << p->start;
      EXPECT_LE(atOnce(p->start, [&](const Sound& s) { return s.clip == clip; }), 4) << clip << " at " << p->start;
    }
    if (clip.starts_with("QuoteChunk")) letters.insert(letters.end(), plays.begin(), plays.end());
  }
  ASSERT_GE(letters.size(), 8u) << "the quote's letters should still be heard";
  for (const Sound* l : letters)
    EXPECT_LE(atOnce(l->start, [](const Sound& s) { return s.clip.starts_with("QuoteChunk"); }), 3) << l->start;

  // The letters mixed as the game plays them, against the loudest designed
  // effect of the run at its gain.
  Clips clips;
  if (!clips.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  std::vector<float> burst(size_t(run.endTime * 48000 + 1) * 2, 0.0f);
  for (const Sound* l : letters) {
    const std::vector<float>& samples = clips.Get(l->clip);
    ASSERT_FALSE(samples.empty()) << l->clip;
    const size_t at = size_t(std::lround(l->start * 48000)) * 2;
    for (size_t i = 0; i < samples.size() && at + i < burst.size(); ++i) burst[at + i] += l->volume * samples[i];
  }
  double burstPeak = 0;
  for (float v : burst) burstPeak = std::max(burstPeak, double(std::fabs(v)));
  double loudest = 0;
  std::string loudestClip;
  for (const Sound& s : run.sounds) {
    if (s.clip.starts_with("QuoteChunk") || IsMusic(s.clip)) continue;
    const double peak = clips.Peak(s.clip) * s.volume;
    if (peak > loudest) loudest = peak, loudestClip = s.clip;
  }
  ASSERT_GT(loudest, 0);
  EXPECT_LT(Db(burstPeak), Db(loudest) - 1.0)
      << "the letters peak at " << Db(burstPeak) << " dBFS, " << loudestClip << " at " << Db(loudest);
}

TEST(AudioMix, ButtonsClickAtOneGainAndLeavingALevelRingsOut) {
  // Level1: Escape opens the pause strip, its menu button leaves for the
  // menu; there the settings button opens the settings. Window 540 x 960,
  // origin at the bottom left.
  const json script = {{{"t", 4.0}, {"key", "press"}, {"code", "Escape"}},
                       {{"t", 5.5}, {"mouse", "click"}, {"x", 472}, {"y", 300}},
                       {{"t", 9.0}, {"mouse", "click"}, {"x", 55}, {"y", 905}}};
  RecordedRun run = Record("exit", {"--scene", "Level1", "--seconds", "10"}, json::object(), script);
  const double menu = run.SceneLoaded("Menu");
  ASSERT_GT(menu, 0) << run.process.output;

  std::vector<const Sound*> clicks;
  for (const Sound& s : run.sounds)
    if (s.clip.starts_with("UI")) clicks.push_back(&s);
  ASSERT_GE(clicks.size(), 2u) << run.process.output;
  EXPECT_LT(clicks.front()->start, menu) << "a click in the level";
  EXPECT_GT(clicks.back()->start, menu) << "a click in the menu";
  for (const Sound* c : clicks) EXPECT_FLOAT_EQ(c->volume, clicks.front()->volume) << c->clip << " at " << c->start;

  // The exit sound is not cut off when the level's scene goes.
  auto exits = run.Of("LevelExit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_LT(exits[0]->start, menu);
  EXPECT_EQ(exits[0]->end, "finished");
  EXPECT_GT(exits[0]->stop, menu);
}

TEST(AudioMix, TheLogoHandsOverToTheMenusMusicInOneLine) {
  // A player who has done the first tutorial: the logo runs its course, or a
  // tap skips it.
  const json prefs = {{"Quindle::1::TutorialCompleted::Tutorial1", 1}};
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "skipped" : "left to run");
    const json script = skipped ? json{{{"t", 1.0}, {"mouse", "click"}, {"x", 270}, {"y", 480}}} : json();
    RecordedRun run = Record(skipped ? "boot_skip" : "boot", {"--seconds", "14"}, prefs, script);
    const double menu = run.SceneLoaded("Menu");
    ASSERT_GT(menu, 0) << run.process.output;

    // One piece of music in the whole run: the menu's, starting with the
    // menu and fading in once from silence, never faded out again.
    std::vector<const Sound*> music;
    for (const Sound& s : run.sounds)
      if (IsMusic(s.clip)) music.push_back(&s);
    ASSERT_EQ(music.size(), 1u);
    const Sound& theme = *music[0];
    EXPECT_EQ(theme.clip, "Menu");
    EXPECT_GE(theme.start, menu - 0.02);
    EXPECT_FLOAT_EQ(theme.volume, 0.0f);
    float previous = 0;
    for (const json& change : theme.volumes) {
      EXPECT_GE(change[1].get<float>(), previous - 1e-6f) << "the menu's music falls at " << change[0];
      previous = change[1].get<float>();
    }
    EXPECT_GT(theme.VolumeAt(menu + 4.1), 0.4f);

    // The logo's own piece carries up to the menu (and, skipped, rings on
    // into it): no silence between the two.
    auto logo = run.Of("BootLogo");
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(logo[0]->end, "finished");
    EXPECT_GT(logo[0]->stop, menu - 0.75);
  }
}

// The win as heard: Level 1 by its recorded run, the music and the completion
// sound mixed from the decoded files with the gains of the record. Under the
// chime's first two seconds the music sits well below it and well below where
// it stood just before the win; after the chime there is no music left.
TEST(AudioMix, TheMusicDipsUnderTheCompletionSound) {
  RecordedRun run = Record("complete", {"--scene", "Level1", "--autoplay", "--seconds", "11.3"});
  double completed = -1;
  for (const std::string& line : run.process.Lines())
    if (line.find("event OnLevelCompleteRegistered(") != std::string::npos) completed = TraceTime(line);
  ASSERT_GT(completed, 0) << run.process.output;
  auto chimes = run.Of("LevelComplete"), themes = run.Of("Level1");
  ASSERT_EQ(chimes.size(), 1u);
  ASSERT_EQ(themes.size(), 1u);
  const Sound& chime = *chimes[0];
  const Sound& theme = *themes[0];

  Clips clips;
  if (!clips.open()) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  const std::vector<float>& music = clips.Get(theme.clip);
  const std::vector<float>& jingle = clips.Get(chime.clip);
  ASSERT_FALSE(music.empty());
  ASSERT_FALSE(jingle.empty());
  // RMS in dB of a sound over [from, to) seconds of game time, at its
  // recorded gain and from the point of the clip it began at (looping).
  auto rms = [](const Sound& s, const std::vector<float>& samples, double from, double to, bool loops) {
    const size_t frames = samples.size() / 2;
    double sum = 0;
    size_t n = 0;
    for (double t = from; t < to; t += 1.0 / 48000, ++n) {
      if (t < s.start || (s.stop >= 0 && t >= s.stop)) continue;
      size_t i = size_t((t - s.start + s.offset) * 48000);
      if (loops) i %= frames;
      if (i >= frames) continue;
      const double g = s.VolumeAt(t);
      sum += g * g * 0.5 * (double(samples[2 * i]) * samples[2 * i] + double(samples[2 * i + 1]) * samples[2 * i + 1]);
    }
    return 10 * std::log10(std::max(sum / std::max<size_t>(n, 1), 1e-12));
  };
  const double musicBefore = rms(theme, music, completed - 1.5, completed, true);
  const double musicUnder = rms(theme, music, chime.start, chime.start + 2, true);
  const double chimeLevel = rms(chime, jingle, chime.start, chime.start + 2, false);
  EXPECT_LT(musicUnder, musicBefore - 6) << "the music dips: " << musicBefore << " -> " << musicUnder << " dB";
  EXPECT_LT(musicUnder, chimeLevel - 15) << "music " << musicUnder << " dB under a chime of " << chimeLevel;
  EXPECT_LT(rms(theme, music, chime.stop - 0.2, chime.stop, true), -60) << "no music once the chime is over";
}
