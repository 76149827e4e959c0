#include <SDL_mixer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioDevice.h"
#include "engine/audio/WavFixture.h"
#include "engine/core/Log.h"

using namespace engine;

// SDL's "dummy" driver consumes sound in real time without a sound card, so
// the real mixer path runs here too. Where even that cannot open, skip.
namespace {

std::unique_ptr<MixerAudioDevice> OpenDummy() {
  LogCapture capture;  // keep the open/close lines out of the test output
  return MixerAudioDevice::Open("dummy");
}

bool WaitUntil(AudioDevice& device, const std::function<bool()>& done, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    device.Update(elapsed);
    if (done()) return true;
    if (elapsed > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

TEST(MixerAudioDevice, PlaysStopsAndGrowsChannelsOnTheDummyDriver) {
  auto device = OpenDummy();
  if (!device) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  EXPECT_EQ(device->Name(), "SDL2_mixer: dummy");

  testing_audio::TempDir dir;
  auto shortClip = AudioClip::Load(testing_audio::WriteWav(dir.path(), "short", 0.05, 22050, 2).string());
  auto longClip = AudioClip::Load(testing_audio::WriteWav(dir.path(), "long", 3.0).string());
  VoiceStart request;
  request.clip = shortClip;
  const VoiceHandle quick = device->Start(request);
  ASSERT_NE(quick, kNoVoice);
  EXPECT_TRUE(device->IsVoicePlaying(quick));
  EXPECT_TRUE(WaitUntil(
      *device, [&] { return !device->IsVoicePlaying(quick); }, 2.0));

  // More overlapping voices than the channels allocated at start.
  request.clip = longClip;
  std::vector<VoiceHandle> voices;
  voices.reserve(20);
  for (int i = 0; i < 20; ++i) voices.push_back(device->Start(request));
  for (VoiceHandle voice : voices) EXPECT_TRUE(device->IsVoicePlaying(voice));
  EXPECT_GE(device->ChannelCount(), 20);

  device->SetVolume(voices[0], 0.25f);
  device->Seek(voices[1], 2.999);  // nearly at the end: it runs out soon
  device->Seek(voices[2], 10.0);   // past the end: nothing left to play
  EXPECT_FALSE(device->IsVoicePlaying(voices[2]));
  EXPECT_TRUE(WaitUntil(
      *device, [&] { return !device->IsVoicePlaying(voices[1]); }, 2.0));
  device->Stop(voices[0]);
  EXPECT_FALSE(device->IsVoicePlaying(voices[0]));
  EXPECT_TRUE(device->IsVoicePlaying(voices[3]));

  // A looping voice started past 0 keeps playing after its tail ran out.
  request.clip = shortClip;
  request.loop = true;
  request.offset = 0.04;
  const VoiceHandle looping = device->Start(request);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  device->Update(10.0);
  EXPECT_TRUE(device->IsVoicePlaying(looping));
  device->StopAll();
  EXPECT_FALSE(device->IsVoicePlaying(looping));
  EXPECT_FALSE(device->IsVoicePlaying(voices[3]));
}

// Music is not decoded whole: one long clip at a time streams, a second one
// sounding with it is decoded like a short clip.
TEST(MixerAudioDevice, OneLongClipStreamsAndASecondOneIsDecodedWhole) {
  auto device = OpenDummy();
  if (!device) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  testing_audio::TempDir dir;
  const double seconds = MixerAudioDevice::kStreamSeconds + 2;
  VoiceStart request;
  request.clip = AudioClip::Load(testing_audio::WriteWav(dir.path(), "tune", seconds, 22050, 1).string());
  request.loop = true;
  const VoiceHandle streamed = device->Start(request);
  ASSERT_NE(streamed, kNoVoice);
  EXPECT_TRUE(device->IsStreamed(streamed));
  EXPECT_TRUE(device->IsVoicePlaying(streamed));
  EXPECT_EQ(device->DecodedBytes(), 0u);
  device->SetVolume(streamed, 0.5f);
  device->Seek(streamed, seconds - 1);
  device->Update(1.0);
  EXPECT_TRUE(device->IsVoicePlaying(streamed));

  request.offset = 1.0;
  const VoiceHandle whole = device->Start(request);
  ASSERT_NE(whole, kNoVoice);
  EXPECT_FALSE(device->IsStreamed(whole));
  EXPECT_GT(device->DecodedBytes(), size_t(seconds * 48000 * 4));  // the clip and its rotated copy
  EXPECT_TRUE(device->IsVoicePlaying(whole));

  device->Seek(streamed, seconds + 1);  // past the end: nothing left to play
  EXPECT_FALSE(device->IsVoicePlaying(streamed));
  device->Stop(whole);
  request.offset = seconds + 1;
  EXPECT_EQ(device->Start(request), kNoVoice);

  // The shipped music streams too, from a point inside it.
  request.clip = AudioClip::Load(std::string(QUINDLE_SOURCE_DIR) + "/assets/sounds/music/Level1.ogg");
  ASSERT_GT(request.clip->Length(), MixerAudioDevice::kStreamSeconds);
  request.offset = 60;
  const VoiceHandle music = device->Start(request);
  EXPECT_TRUE(device->IsStreamed(music));
  EXPECT_TRUE(device->IsVoicePlaying(music));
  device->StopAll();
  EXPECT_FALSE(device->IsVoicePlaying(music));
}

TEST(MixerAudioDevice, TheServiceSwitchesToItAndBack) {
  AudioSystem audio;
  {
    LogCapture capture;
    if (!audio.OpenMixerDevice("dummy")) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  }
  EXPECT_EQ(audio.Silent(), nullptr);
  EXPECT_TRUE(audio.Device().IsAudible());
  const AudioSourceId source = audio.CreateSource();
  audio.SetClip(source, AudioClip::CreateSilent("rest", 5.0));
  audio.Play(source);
  EXPECT_TRUE(audio.IsPlaying(source));
  audio.CloseDevice();  // the playing voice ends with the device
  EXPECT_FALSE(audio.IsPlaying(source));
  ASSERT_NE(audio.Silent(), nullptr);
}

// The game opens its output after the first frame: what the start scene
// began on the silent device goes on, from where it is.
TEST(MixerAudioDevice, ASourcePlayingAtTheSwitchGoesOnFromWhereItIs) {
  AudioSystem audio;
  const AudioSourceId music = audio.CreateSource(), once = audio.CreateSource(), stopped = audio.CreateSource();
  audio.SetClip(music, AudioClip::CreateSilent("music", 30.0));
  audio.SetLoop(music, true);
  audio.Play(music);
  audio.SetClip(once, AudioClip::CreateSilent("logo", 2.0));
  audio.Play(once);
  audio.PlayOneShot(once, AudioClip::CreateSilent("click", 0.5));
  audio.SetClip(stopped, AudioClip::CreateSilent("later", 2.0));
  audio.Update(0.25);
  {
    LogCapture capture;
    if (!audio.OpenMixerDevice("dummy")) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  }
  EXPECT_TRUE(audio.IsPlaying(music));
  EXPECT_NEAR(audio.GetPosition(music), 0.25, 1e-9);
  EXPECT_TRUE(audio.IsPlaying(once));
  EXPECT_NEAR(audio.GetPosition(once), 0.25, 1e-9);
  EXPECT_EQ(audio.OneShotCount(once), 0);
  EXPECT_FALSE(audio.IsPlaying(stopped));
  audio.CloseDevice();
}

TEST(MixerAudioDevice, AnUnknownDriverWarnsAndLeavesTheServiceSilent) {
  AudioSystem audio;
  LogCapture capture;
  EXPECT_FALSE(audio.OpenMixerDevice("no-such-driver"));
  EXPECT_TRUE(capture.ContainsSubstring("audio: cannot start SDL audio ("));
  EXPECT_TRUE(capture.ContainsSubstring("); playing silently."));
  EXPECT_NE(audio.Silent(), nullptr);
}

// The ALSA library writes its own errors straight to stderr while SDL looks
// for a sound card. Whether or not this machine has one, opening the ALSA
// output adds nothing to stderr: either it opens, or our one warning (in the
// log) says it plays silently.
TEST(MixerAudioDevice, TheAlsaDriverAddsNothingToStderr) {
  testing_audio::TempDir dir;
  const std::string errPath = (dir.path() / "stderr.txt").string();
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  std::unique_ptr<MixerAudioDevice> device;
  LogCapture capture;
  device = MixerAudioDevice::Open("alsa");
  device.reset();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(errPath);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "");
  if (!capture.ContainsSubstring("audio: sound output open")) {
    EXPECT_EQ(capture.Texts(LogLevel::Warning).size(), 1u);
  }
}

// A looping voice started past 0 (music from a random point) is looped by the
// mixer itself, so its repeats need no frame to hand over: with no Update at
// all, the mixer channel is still playing long after the first pass ended.
TEST(MixerAudioDevice, ALoopStartedPastZeroRepeatsWithoutTheFrameLoop) {
  auto device = OpenDummy();
  if (!device) GTEST_SKIP() << "SDL dummy audio driver cannot open here";
  testing_audio::TempDir dir;
  VoiceStart request;
  request.clip = AudioClip::Load(testing_audio::WriteWav(dir.path(), "loop", 0.1, 22050, 2).string());
  request.loop = true;
  request.offset = 0.06;
  const VoiceHandle voice = device->Start(request);
  ASSERT_NE(voice, kNoVoice);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int channel = int(voice & 0xFFFFFFFFu) - 1;
  EXPECT_NE(Mix_Playing(channel), 0);
  device->Seek(voice, 0.02);  // a jump keeps looping from there
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(Mix_Playing(channel), 0);
  device->Stop(voice);
  EXPECT_EQ(Mix_Playing(channel), 0);
}
