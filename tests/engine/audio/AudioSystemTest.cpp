#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/audio/WavFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;
using End = PlayRecord::End;

namespace {

// An audio service on the silent device with three clips read from WAV files.
class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blip = AudioClip::Load(testing_audio::WriteWav(dir.path(), "blip", 0.5).string());
    chime = AudioClip::Load(testing_audio::WriteWav(dir.path(), "chime", 1.0).string());
    music = AudioClip::Load(testing_audio::WriteWav(dir.path(), "music", 4.0).string());
    ASSERT_TRUE(blip->IsValid() && chime->IsValid() && music->IsValid());
    source = audio.CreateSource();
    // A new service is on the silent device without being asked; record() dereferences this
    // pointer.
    ASSERT_NE(audio.Silent(), nullptr);
  }
  const SilentAudioDevice& record() { return *audio.Silent(); }

  // Members are destroyed in reverse order, so the folder object outlives the service and the
  // clips loaded from it.
  testing_audio::TempDir dir;
  AudioSystem audio;
  AudioSourceId source;
  std::shared_ptr<AudioClip> blip, chime, music;
};

}  // namespace

TEST_F(AudioSystemTest, OneShotsOverlapOnSeparateVoicesAndEndOnTheirOwn) {
  audio.Update(10.0);
  audio.PlayOneShot(source, blip);
  audio.Update(10.2);
  audio.PlayOneShot(source, blip);
  audio.Update(10.3);
  audio.PlayOneShot(source, chime, 0.5f);
  EXPECT_EQ(audio.OneShotCount(source), 3);
  EXPECT_FALSE(audio.IsPlaying(source));  // one-shots are not the source's own clip

  // At 10.6 the first blip (10.0 + 0.5) is over, the second runs to 10.7 and the chime to 11.3.
  audio.Update(10.6);
  ASSERT_EQ(record().Plays().size(), 3u);
  const auto& first = record().Plays()[0];
  const auto& second = record().Plays()[1];
  const auto& third = record().Plays()[2];
  EXPECT_EQ(first.end, End::Finished);
  EXPECT_DOUBLE_EQ(*first.stopTime, 10.5);  // when the clip ran out, not when it was noticed
  EXPECT_EQ(second.end, End::Playing);
  EXPECT_EQ(audio.OneShotCount(source), 2);

  // Overlapping sounds hold distinct voices; a later sound reuses a free one.
  EXPECT_NE(first.voice, second.voice);
  EXPECT_NE(second.voice, third.voice);
  EXPECT_NE(first.voice, third.voice);
  const int freed = first.voice;  // Plays() grows below; keep the value
  // Of the three voices used so far, just the first one's is free now.
  audio.PlayOneShot(source, blip);
  EXPECT_EQ(record().Plays()[3].voice, freed);

  audio.Update(20.0);
  EXPECT_EQ(audio.OneShotCount(source), 0);
  const std::vector<double> starts = {10.0, 10.2, 10.3, 10.6};
  // Each stop is the start plus the clip's length, although the service first hears of the last
  // three at 20.0.
  const std::vector<double> stops = {10.5, 10.7, 11.3, 11.1};
  const std::vector<float> volumes = {1.0f, 1.0f, 0.5f, 1.0f};
  for (size_t i = 0; i < 4; ++i) {
    const PlayRecord& play = record().Plays()[i];
    EXPECT_TRUE(play.oneShot);
    EXPECT_EQ(play.source, int(source.index));
    EXPECT_DOUBLE_EQ(play.startTime, starts[i]) << i;
    EXPECT_NEAR(*play.stopTime, stops[i], 1e-9) << i;
    EXPECT_FLOAT_EQ(play.volume, volumes[i]) << i;
  }
  EXPECT_EQ(record().PlaysOf("chime").size(), 1u);
}

TEST_F(AudioSystemTest, VolumeFadeIsRecordedAndCarriesOneShots) {
  audio.SetClip(source, music);
  audio.Update(0.0);
  audio.Play(source);
  audio.Update(0.5);
  // A one-shot's gain is its own scale times the source's volume, so the fade below takes the
  // chime from 0.5 to 0 while the music goes from 1 to 0.
  audio.PlayOneShot(source, chime, 0.5f);
  // A fade from 1 to 0 over 0.4 s in frames of 0.1 s, starting at 0.5 s.
  for (int step = 1; step <= 4; ++step) {
    // Update comes first so that the change is stamped with this frame's time: step 1 records 0.75
    // at 0.6 s.
    audio.Update(0.5 + 0.1 * step);
    audio.SetVolume(source, 1.0f - 0.25f * step);
  }
  const PlayRecord& track = *record().PlaysOf("music").at(0);
  const PlayRecord& shot = *record().PlaysOf("chime").at(0);
  ASSERT_EQ(track.volumeChanges.size(), 4u);
  for (int step = 1; step <= 4; ++step) {
    EXPECT_NEAR(track.volumeChanges[step - 1].time, 0.5 + 0.1 * step, 1e-9);
    EXPECT_FLOAT_EQ(track.volumeChanges[step - 1].volume, 1.0f - 0.25f * step);
    EXPECT_FLOAT_EQ(shot.volumeChanges[step - 1].volume, 0.5f * (1.0f - 0.25f * step));
  }
  // VolumeAt holds the last recorded value and does not interpolate. At 0.55 the first change (0.6
  // s) is still ahead; at 0.75 the one from 0.7 s applies.
  EXPECT_FLOAT_EQ(track.VolumeAt(0.55), 1.0f);
  EXPECT_FLOAT_EQ(track.VolumeAt(0.75), 0.5f);
  EXPECT_FLOAT_EQ(audio.GetVolume(source), 0.0f);
  // Faded out is not stopped: the music runs on silently.
  EXPECT_TRUE(audio.IsPlaying(source));
  EXPECT_EQ(track.end, End::Playing);

  // Several writes in one frame leave one entry holding the last value.
  audio.Update(1.0);
  audio.SetVolume(source, 0.3f);
  audio.SetVolume(source, 0.6f);
  audio.SetVolume(source, 0.6f);
  // Four entries from the fade plus one for this frame: 0.3 is overwritten by 0.6, and the
  // repeated 0.6 adds nothing.
  EXPECT_EQ(track.volumeChanges.size(), 5u);
  EXPECT_FLOAT_EQ(track.volumeChanges.back().volume, 0.6f);
}

TEST_F(AudioSystemTest, MasterVolumeScalesEverySound) {
  const AudioSourceId other = audio.CreateSource();
  audio.SetMasterVolume(0.5f);
  audio.SetVolume(source, 0.8f);
  audio.SetClip(source, music);
  audio.Play(source);
  audio.PlayOneShot(source, chime, 0.5f);
  audio.PlayOneShot(other, blip, 4.0f);  // scale above 1: the gain is capped

  const auto& plays = record().Plays();
  ASSERT_EQ(plays.size(), 3u);
  // Master times source volume times one-shot scale: 0.5 * 0.8 = 0.4, then 0.5 * 0.8 * 0.5 = 0.2.
  // The last product, 0.5 * 4 = 2, is capped at 1; capping the scale before multiplying would give
  // 0.5.
  EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(plays[1].volume, 0.2f);
  EXPECT_FLOAT_EQ(plays[2].volume, 1.0f);

  audio.Update(0.25);
  audio.SetMasterVolume(0.0f);  // mute
  // Still inside the blip's 0.5 s, so all three sounds are playing when the master volume returns.
  audio.Update(0.4);
  audio.SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(plays[0].VolumeAt(0.3), 0.0f);
  EXPECT_FLOAT_EQ(plays[1].VolumeAt(0.3), 0.0f);
  EXPECT_FLOAT_EQ(plays[2].VolumeAt(0.3), 0.0f);
  EXPECT_FLOAT_EQ(plays[0].VolumeAt(0.4), 0.8f);
  EXPECT_FLOAT_EQ(plays[1].VolumeAt(0.4), 0.4f);
  EXPECT_FLOAT_EQ(plays[2].VolumeAt(0.4), 1.0f);
  // Sources keep their own volumes; only the gains moved.
  EXPECT_FLOAT_EQ(audio.GetVolume(source), 0.8f);

  LogCapture capture;
  audio.SetMasterVolume(3.0f);
  // Values outside 0 to 1 are clamped without rejecting the call, while one that is not a number
  // is reported.
  EXPECT_FLOAT_EQ(audio.GetMasterVolume(), 1.0f);
  audio.SetMasterVolume(-1.0f);
  EXPECT_FLOAT_EQ(audio.GetMasterVolume(), 0.0f);
  audio.SetMasterVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(audio.GetMasterVolume(), 0.0f);
  EXPECT_TRUE(capture.ContainsSubstring("audio: SetMasterVolume: volume is not a number"));
}

TEST_F(AudioSystemTest, PlayingEndsAfterTheClipUnlessLooping) {
  audio.SetClip(source, chime);
  audio.Update(2.0);
  audio.Play(source);
  audio.Update(2.99);
  EXPECT_TRUE(audio.IsPlaying(source));
  EXPECT_NEAR(audio.GetPosition(source), 0.99, 1e-9);
  audio.Update(3.01);
  EXPECT_FALSE(audio.IsPlaying(source));
  // A source whose clip ran out reports position 0, not the clip's end.
  EXPECT_EQ(audio.GetPosition(source), 0.0);
  EXPECT_DOUBLE_EQ(*record().Plays()[0].stopTime, 3.0);

  audio.SetLoop(source, true);
  // This run starts at 3.01, the time of the last Update, so at 5.51 it is 2.5 s in: two full
  // passes and half of the third.
  audio.Play(source);
  audio.Update(5.51);
  EXPECT_TRUE(audio.IsPlaying(source));
  EXPECT_NEAR(audio.GetPosition(source), 0.5, 1e-9);  // wrapped twice
  // Switching loop off does not cut the run in progress short.
  audio.SetLoop(source, false);
  audio.Update(9.0);
  // The third pass would have ended at 6.01. Still playing at 9.0 shows that a run keeps the loop
  // setting it had when it started.
  EXPECT_TRUE(audio.IsPlaying(source));
  audio.Stop(source);
  EXPECT_FALSE(audio.IsPlaying(source));
  EXPECT_EQ(record().Plays()[1].end, End::Stopped);
  EXPECT_DOUBLE_EQ(*record().Plays()[1].stopTime, 9.0);
}

TEST_F(AudioSystemTest, PositionSeeksCuesAndRestarts) {
  audio.SetClip(source, music);
  audio.Play(source);
  audio.Update(1.0);
  audio.SetPosition(source, 3.0);  // jump while playing
  audio.Update(1.5);
  EXPECT_NEAR(audio.GetPosition(source), 3.5, 1e-9);
  audio.Update(2.01);
  EXPECT_FALSE(audio.IsPlaying(source));  // 1 s was left after the jump
  const PlayRecord& first = record().Plays()[0];
  ASSERT_EQ(first.seeks.size(), 1u);
  EXPECT_DOUBLE_EQ(first.seeks[0].time, 1.0);
  EXPECT_DOUBLE_EQ(first.seeks[0].position, 3.0);
  // The jump at 1.0 to position 3 of a 4 s clip leaves 1 s, so the end is 2.0 and not 4.0.
  EXPECT_DOUBLE_EQ(*first.stopTime, 2.0);

  // Set while stopped: the next Play starts there (a random start point for
  // music), and only that one.
  audio.SetPosition(source, 2.5);
  EXPECT_DOUBLE_EQ(audio.GetPosition(source), 2.5);
  audio.Play(source);
  EXPECT_DOUBLE_EQ(record().Plays()[1].offset, 2.5);
  audio.Update(2.5);
  audio.Play(source);  // again while playing: from the start
  // Restarting ends the old record as Stopped and opens a new one. Its offset is 0 because the cue
  // of 2.5 was used up by the play before.
  EXPECT_EQ(record().Plays()[1].end, End::Stopped);
  EXPECT_DOUBLE_EQ(record().Plays()[2].offset, 0.0);
  audio.SetPosition(source, 99.0);  // clamped to the clip
  EXPECT_DOUBLE_EQ(audio.GetPosition(source), 4.0);
}

TEST_F(AudioSystemTest, StopEndsTheSourcesOneShotsAndNewClipStopsTheOld) {
  audio.SetClip(source, music);
  audio.Play(source);
  audio.PlayOneShot(source, chime);
  const AudioSourceId other = audio.CreateSource();
  audio.Update(0.1);  // a clip starts once per frame
  audio.PlayOneShot(other, chime);
  audio.Update(0.2);
  audio.Stop(source);
  EXPECT_EQ(record().Plays()[0].end, End::Stopped);
  EXPECT_EQ(record().Plays()[1].end, End::Stopped);
  EXPECT_EQ(record().Plays()[2].end, End::Playing);  // another source's sound

  audio.Play(source);
  audio.SetClip(source, blip);
  EXPECT_FALSE(audio.IsPlaying(source));
  EXPECT_EQ(record().Plays()[3].end, End::Stopped);
}

TEST_F(AudioSystemTest, AClipStartsOncePerFrameAndSoundsOnAtMostFourVoices) {
  const AudioSourceId other = audio.CreateSource();
  audio.Update(1.0);
  // The same clip twice in one frame, on one source or two, is one sound;
  // another clip in that frame is its own.
  audio.PlayOneShot(source, chime);
  audio.PlayOneShot(other, chime);
  audio.PlayOneShot(source, chime);
  audio.PlayOneShot(source, blip);
  EXPECT_EQ(record().PlaysOf("chime").size(), 1u);
  EXPECT_EQ(record().PlaysOf("blip").size(), 1u);
  EXPECT_EQ(audio.DroppedStarts(), 2);

  // One a frame: four voices of the clip sound together, the fifth and sixth
  // starts are dropped and the first four play on untouched.
  for (int i = 1; i <= 5; ++i) {
    audio.Update(1.0 + 0.05 * i);
    audio.PlayOneShot(i % 2 ? other : source, chime);
  }
  EXPECT_EQ(audio.VoiceCount(*chime), 4);
  EXPECT_EQ(record().PlaysOf("chime").size(), 4u);
  for (const PlayRecord* p : record().PlaysOf("chime")) EXPECT_EQ(p->end, End::Playing);
  // The same file read again is the same clip.
  auto again = AudioClip::Load(chime->Path());
  audio.Update(1.3);
  audio.PlayOneShot(source, again);
  EXPECT_EQ(record().PlaysOf("chime").size(), 4u);

  // The first voice ends at 2.0: a place is free again.
  audio.Update(2.01);
  audio.PlayOneShot(source, chime);
  EXPECT_EQ(record().PlaysOf("chime").size(), 5u);

  // A source's own clip obeys the same rules: its Play in the frame a
  // one-shot of that clip started changes nothing; in the next frame it
  // starts, and a restart of it in a later frame does not count itself.
  audio.SetClip(other, blip);
  audio.Update(2.5);
  audio.PlayOneShot(source, blip);
  audio.Play(other);
  EXPECT_FALSE(audio.IsPlaying(other));
  audio.Update(2.55);
  audio.Play(other);
  EXPECT_TRUE(audio.IsPlaying(other));
  audio.Update(2.6);
  audio.Play(other);
  EXPECT_TRUE(audio.IsPlaying(other));
  EXPECT_DOUBLE_EQ(record().PlaysOf("blip").back()->startTime, 2.6);
}

TEST_F(AudioSystemTest, DestroyedSourcesAreRecognisedAndHarmless) {
  audio.SetClip(source, music);
  audio.SetLoop(source, true);
  audio.Play(source);
  const AudioSourceId old = source;
  audio.DestroySource(old);
  EXPECT_FALSE(audio.IsValid(old));
  EXPECT_EQ(record().Plays()[0].end, End::Stopped);

  // The slot is reused; the old id must not reach the new source.
  const AudioSourceId fresh = audio.CreateSource();
  EXPECT_EQ(fresh.index, old.index);
  EXPECT_NE(fresh, old);
  audio.SetClip(fresh, chime);
  audio.Play(fresh);
  LogCapture capture;
  audio.Stop(old);
  audio.SetVolume(old, 0.1f);
  EXPECT_TRUE(audio.IsPlaying(fresh));
  EXPECT_FLOAT_EQ(audio.GetVolume(fresh), 1.0f);
  EXPECT_TRUE(capture.Contains("audio: Stop: the source was destroyed; nothing done."));
  EXPECT_EQ(audio.GetVolume(old), 0.0f);
  EXPECT_FALSE(audio.IsPlaying(old));

  // The empty id is accepted everywhere and does nothing, quietly.
  capture.Clear();
  audio.Play(AudioSourceId{});
  audio.PlayOneShot(AudioSourceId{}, blip);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(audio.SourceCount(), 1);
}

TEST_F(AudioSystemTest, WhatASourcePlaysOnceRingsOutWhenItIsDestroyed) {
  // Three sources as a scene would have them: the effects (half volume, a
  // one-shot sounding), a logo (its own clip, once) and looping music.
  const AudioSourceId logo = audio.CreateSource(), theme = audio.CreateSource();
  audio.SetVolume(source, 0.5f);
  audio.PlayOneShot(source, chime, 0.8f);
  audio.SetClip(logo, blip);
  audio.Play(logo);
  audio.SetClip(theme, music);
  audio.SetLoop(theme, true);
  audio.Play(theme);
  audio.Update(0.1);
  for (AudioSourceId id : {source, logo, theme}) audio.DestroySource(id);
  EXPECT_EQ(audio.RingingCount(), 2);
  EXPECT_EQ(record().PlaysOf("music")[0]->end, End::Stopped);
  EXPECT_EQ(record().PlaysOf("chime")[0]->end, End::Playing);
  EXPECT_EQ(record().PlaysOf("blip")[0]->end, End::Playing);

  // The master volume still reaches them; each ends when its clip runs out.
  audio.SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(record().PlaysOf("chime")[0]->VolumeAt(0.2), 0.2f);
  EXPECT_FLOAT_EQ(record().PlaysOf("blip")[0]->VolumeAt(0.2), 0.5f);
  audio.Update(2.0);
  EXPECT_EQ(record().PlaysOf("chime")[0]->end, End::Finished);
  EXPECT_DOUBLE_EQ(*record().PlaysOf("chime")[0]->stopTime, 1.0);
  EXPECT_DOUBLE_EQ(*record().PlaysOf("blip")[0]->stopTime, 0.5);
  EXPECT_EQ(audio.RingingCount(), 0);
}

TEST_F(AudioSystemTest, MissingClipsAreReported) {
  LogCapture capture;
  audio.Play(source);
  audio.PlayOneShot(source, nullptr);
  // Comparing the whole list also checks that each call warns once. A null clip is reported,
  // unlike an unreadable one, which was reported when it was loaded and plays as silence.
  EXPECT_EQ(capture.Texts(LogLevel::Warning),
            (std::vector<std::string>{"audio: Play: the source has no clip; nothing played.",
                                      "audio: PlayOneShot: no clip given; nothing played."}));
  EXPECT_TRUE(record().Plays().empty());
}

TEST(AudioSystemCurrent, SetCurrentAndDestructionClearIt) {
  Runtime rt;
  {
    AudioSystem audio;
    AudioSystem::SetCurrent(&audio);
    EXPECT_EQ(AudioSystem::Current(), &audio);
  }
  // The service unregisters itself when destroyed, so Current() does not keep a pointer to the
  // dead object from the inner scope.
  EXPECT_EQ(AudioSystem::Current(), nullptr);
}

TEST(SilentAudioDevice, StaleVoiceHandlesMissLaterSoundsOnTheSameVoice) {
  SilentAudioDevice device;
  VoiceStart request;
  request.clip = AudioClip::CreateSilent("a", 0.1);
  const VoiceHandle first = device.Start(request);
  // The 0.1 s clip is over at 0.2, which frees its voice for the second start.
  device.Update(0.2);
  EXPECT_FALSE(device.IsVoicePlaying(first));
  const VoiceHandle second = device.Start(request);
  device.Stop(first);
  device.SetVolume(first, 0.0f);
  EXPECT_TRUE(device.IsVoicePlaying(second));
  // Both plays used the same voice, so it is the handle that must tell them apart. The empty
  // change list shows that SetVolume through the old handle did not reach the second sound, just
  // as Stop did not end it.
  EXPECT_EQ(device.Plays()[1].voice, device.Plays()[0].voice);
  EXPECT_TRUE(device.Plays()[1].volumeChanges.empty());
}
