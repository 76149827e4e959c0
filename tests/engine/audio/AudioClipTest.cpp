/*
 * Builds small sound files in memory or in a temporary folder and checks what the clip loader
 * makes of them. The Ogg builders string hand-made pages together, since the length is read from
 * page positions and no audio is decoded. WAV input comes from the shared fixture helpers, then
 * gets cut or patched for the failure cases. A refused file still yields a clip object, marked
 * invalid and zero seconds long, with one warning in the log. Tests that check log text therefore
 * create their LogCapture before loading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/audio/WavFixture.h"
#include "engine/core/Log.h"
#include "engine/audio/internal/AudioClipInternal.h"

using namespace engine;
using testing_audio::TempDir;

namespace {

// One Ogg page holding one packet (CRC left 0: the clip reader does not
// check it, and no decoder sees these bytes).
void PutOggPage(std::vector<std::uint8_t>& out, std::uint64_t granule, const std::vector<std::uint8_t>& packet) {
  for (char c : std::string("OggS")) out.push_back(std::uint8_t(c));
  out.push_back(0);  // version
  out.push_back(0);  // header type
  // The 64-bit position goes out as two little-endian halves, low half first, so the all-ones
  // value used below survives intact.
  testing_audio::PutLe(out, std::uint32_t(granule), 4);
  testing_audio::PutLe(out, std::uint32_t(granule >> 32), 4);
  testing_audio::PutLe(out, 7, 4);  // serial
  testing_audio::PutLe(out, 0, 4);  // sequence
  testing_audio::PutLe(out, 0, 4);  // CRC
  // One segment, and then its length byte. Ogg takes a length of 255 to mean that the packet
  // continues, so a packet passed here must stay under 255 bytes; the largest used is 40.
  out.push_back(1);
  out.push_back(std::uint8_t(packet.size()));
  out.insert(out.end(), packet.begin(), packet.end());
}

// Vorbis positions count samples at the stream's own rate, so the length should be lastGranule /
// rate. The page at rate / 2 marks half a second, which a reader that stopped too early would
// report.
std::vector<std::uint8_t> VorbisOgg(std::uint32_t rate, std::uint64_t lastGranule) {
  std::vector<std::uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2};
  testing_audio::PutLe(id, rate, 4);
  // The rate sits at bytes 12 to 15, after the packet type, the name, a four-byte version and the
  // channel count of 2. Zeros fill the header up to its 30 bytes.
  id.resize(30, 0);
  std::vector<std::uint8_t> out;
  PutOggPage(out, 0, id);
  PutOggPage(out, rate / 2, std::vector<std::uint8_t>(40, 0x55));
  PutOggPage(out, lastGranule, std::vector<std::uint8_t>(40, 0x55));
  PutOggPage(out, ~std::uint64_t{0}, std::vector<std::uint8_t>(10, 0x55));  // no packet ends here
  return out;
}

// Opus positions count at 48 kHz and include the preSkip samples, which are not part of the
// audible length.
std::vector<std::uint8_t> OpusOgg(std::uint16_t preSkip, std::uint64_t lastGranule) {
  std::vector<std::uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1};
  testing_audio::PutLe(head, preSkip, 2);
  testing_audio::PutLe(head, 48000, 4);
  head.resize(19, 0);
  std::vector<std::uint8_t> out;
  PutOggPage(out, 0, head);
  PutOggPage(out, lastGranule, std::vector<std::uint8_t>(40, 0x55));
  return out;
}

}  // namespace

TEST(AudioClip, WavFilesGiveNameFormatAndLength) {
  TempDir dir;
  struct Case {
    const char* name;
    double seconds;
    int rate;
    int channels;
  };
  for (const Case& c :
       {Case{"blip", 0.25, 8000, 1}, Case{"Music_Level3", 1.5, 22050, 2}, Case{"tick", 0.01, 44100, 1}}) {
    LogCapture capture;
    auto clip = AudioClip::Load(testing_audio::WriteWav(dir.path(), c.name, c.seconds, c.rate, c.channels).string());
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsValid()) << c.name;
    EXPECT_EQ(clip->Name(), c.name);
    // A WAV holds whole frames, so the length may differ from the request by up to one frame, 1 /
    // rate seconds.
    EXPECT_NEAR(clip->Length(), c.seconds, 1.0 / c.rate) << c.name;
    EXPECT_EQ(clip->SampleRate(), c.rate);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_TRUE(capture.Lines().empty());
  }
}

TEST(AudioClip, OggLengthComesFromTheLastPositionedPage) {
  auto vorbis = AudioClip::LoadFromMemory("vorbis", VorbisOgg(44100, 88200));
  EXPECT_TRUE(vorbis->IsValid());
  EXPECT_EQ(vorbis->SampleRate(), 44100);
  EXPECT_EQ(vorbis->Channels(), 2);
  // 88200 / 44100 = 2 s. Using the closing page's all-ones position, or the half-second page,
  // would give another length.
  EXPECT_DOUBLE_EQ(vorbis->Length(), 2.0);

  auto opus = AudioClip::LoadFromMemory("opus", OpusOgg(312, 48000 + 312));
  EXPECT_TRUE(opus->IsValid());
  // (48312 - 312) / 48000 = 1 s; leaving the pre-skip in would give 1.0065 s.
  EXPECT_DOUBLE_EQ(opus->Length(), 1.0);
}

TEST(AudioClip, MissingOrBadFilesWarnAndPlayAsSilence) {
  TempDir dir;
  const std::string missing = (dir.path() / "nothere.ogg").string();
  const std::string garbage = testing_audio::WriteFile(dir.path(), "garbage.wav", {'n', 'o', 'p', 'e'}).string();
  auto truncated = testing_audio::MakeWav(0.5);
  truncated.resize(30);  // header cut inside the format chunk
  const std::string cut = testing_audio::WriteFile(dir.path(), "cut.wav", truncated).string();

  LogCapture capture;
  auto a = AudioClip::Load(missing);
  auto b = AudioClip::Load(garbage);
  auto c = AudioClip::Load(cut);
  auto d = AudioClip::Load(dir.path().string());  // a folder is no sound either

  EXPECT_TRUE(capture.Contains("audio: cannot read sound file `" + missing + "`; the clip plays as silence."));
  EXPECT_TRUE(capture.Contains("audio: sound file `" + garbage +
                               "` is unreadable (not a WAV or Ogg file); the clip plays as silence."));
  EXPECT_TRUE(capture.ContainsSubstring("audio: sound file `" + cut + "` is unreadable ("));
  // One warning for each of the four loads, the folder included.
  EXPECT_EQ(capture.Texts(LogLevel::Warning).size(), 4u);
  for (const auto& clip : {a, b, c, d}) {
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->IsValid());
    EXPECT_EQ(clip->Length(), 0.0);
  }
  // The name comes from the path without folder or extension, so even a file that could not be
  // read has one.
  EXPECT_EQ(a->Name(), "nothere");

  // Played, such a clip is silence: nothing starts, nothing is reported again.
  capture.Clear();
  AudioSystem audio;
  const AudioSourceId source = audio.CreateSource();
  // Clip a goes through the source's own Play and b through a one-shot, so both ways of starting a
  // sound meet an invalid clip.
  audio.SetClip(source, a);
  audio.Play(source);
  audio.PlayOneShot(source, b);
  EXPECT_FALSE(audio.IsPlaying(source));
  EXPECT_EQ(audio.OneShotCount(source), 0);
  EXPECT_TRUE(audio.Silent()->Plays().empty());
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(AudioClip, SilentClipsHaveTheAskedLength) {
  EXPECT_NEAR(AudioClip::CreateSilent("pause", 2.5)->Length(), 2.5, 1e-9);
  // A negative length is taken as zero.
  EXPECT_EQ(AudioClip::CreateSilent("none", -3.0)->Length(), 0.0);
  // The bytes are a WAV the loader reads back to the same length.
  auto clip = AudioClip::CreateSilent("rest", 0.75);
  auto again = AudioClip::LoadFromMemory("again", AudioClipInternal::EncodedBytes(*clip));
  EXPECT_TRUE(again->IsValid());
  EXPECT_NEAR(again->Length(), 0.75, 1e-9);
  // Equal content does not make two clips the same: an id belongs to the clip object.
  EXPECT_NE(clip->Id(), again->Id());
}

// Sizes a sound file claims or has are checked before anything is asked for.
TEST(AudioClip, ChunksThatClaimMoreThanTheFileAndHugeFilesAreRefused) {
  TempDir dir;
  // 112 bytes whose data chunk claims almost 4 GB.
  auto liar = testing_audio::MakeWav(0.0085);
  liar.resize(112);
  // Finds the chunk by its tag instead of assuming a fixed offset. The search starts at 12, after
  // the RIFF header, so 0 can only mean "not found".
  const size_t data = [&] {
    for (size_t i = 12; i + 4 <= liar.size(); ++i)
      if (std::memcmp(&liar[i], "data", 4) == 0) return i;
    return size_t{0};
  }();
  ASSERT_GT(data, 0u);
  // The four bytes after the tag are the chunk's size; all 0xff reads as 4294967295.
  for (int i = 0; i < 4; ++i) liar[data + 4 + i] = 0xff;
  const std::string lying = testing_audio::WriteFile(dir.path(), "liar.wav", liar).string();
  // A file over the limit, sparse so that the disk holds nothing of it.
  const std::string huge = (dir.path() / "huge.wav").string();
  std::filesystem::copy_file(lying, huge);
  // 65 MiB is 68157440 bytes, 1 MiB over the limit. The copy keeps the lying chunk, yet the
  // expected warning names the file size, so that check has to come first.
  std::filesystem::resize_file(huge, std::uintmax_t{65} << 20);

  LogCapture capture;
  EXPECT_FALSE(AudioClip::Load(lying)->IsValid());
  EXPECT_FALSE(AudioClip::Load(huge)->IsValid());
  EXPECT_TRUE(capture.ContainsSubstring("audio: sound file `" + lying +
                                        "` is unreadable (its `data` chunk claims 4294967295 bytes, the file has "));
  EXPECT_TRUE(capture.Contains(
      "audio: sound file `" + huge +
      "` is unreadable (68157440 bytes, more than the 64 MiB a sound may have); the clip plays as silence."));
  EXPECT_EQ(capture.Texts(LogLevel::Warning).size(), 2u);
}
