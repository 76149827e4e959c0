// Sound of a whole level, end to end: the headless runner plays Level1 by its
// recorded solution with the recording audio device, and the record is held
// against the event trace: the start sound when play begins, one removal
// sound per removal with the last-removal sound for the last, the completion
// sound after its delay, and the music's fade-in and fade-out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"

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
  for (const json& p : doc["plays"])
    sounds.push_back({p["clip"], p["start"], p["volume"].get<float>(), p["volumes"]});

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

  // The music rises from 0 over 4 s, holds until 2.5 s after the last
  // removal, then fades out over 3 s.
  ASSERT_NE(theme, nullptr);
  EXPECT_LT(theme->start, 0.05);
  EXPECT_FLOAT_EQ(theme->volume, 0.0f);
  EXPECT_GT(theme->VolumeAt(2.0), 0.05f);
  EXPECT_LT(theme->VolumeAt(2.0), musicVolume - 0.05f);
  EXPECT_NEAR(theme->VolumeAt(4.1), musicVolume, 1e-4);
  EXPECT_NEAR(theme->VolumeAt(completed + 2.45), musicVolume, 1e-4);
  EXPECT_LT(theme->VolumeAt(completed + 4.0), musicVolume - 0.05f);
  EXPECT_LT(theme->VolumeAt(completed + 5.45), 0.02f);
}
