/*
 * Loads sounds as encoded bytes plus the length, rate and channel count worked out from them. Both
 * loading calls end in Decode, which picks the WAV or Ogg reader by the leading bytes, not by the
 * file extension. A reader either fills a Format or gives a reason, and only a success is copied
 * into the clip and marks it valid. A failure is logged and yields an invalid clip. CreateSilent
 * bypasses the readers and writes its own WAV image.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"

namespace engine {
namespace {

// Atomic because clips may be loaded on several threads at once. Counting starts at 1, so 0, the
// field's default, is not handed out.
std::uint64_t NextClipId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters: 80
// 3E 00 00 gives 0x3E80, 16000. The caller must have checked that four bytes are there.
std::uint32_t ReadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t ReadLe64(const std::uint8_t* p) {
  return std::uint64_t(ReadLe32(p)) | std::uint64_t(ReadLe32(p + 4)) << 32;
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// The size test comes first, so a file too short for the text is a plain mismatch and not a read
// past the end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= at + n && std::memcmp(bytes.data() + at, text, n) == 0;
}

// Meaningful only when the reader that filled it returned true; the Ogg reader may set the rate
// and channels and still fail.
struct Format {
  double length = 0.0;
  int sampleRate = 0;
  int channels = 0;
};

// The largest sound file read; the shipped music is under 1 MB.
constexpr std::uintmax_t kMaxSoundBytes = 64u << 20;

// Every chunk of a WAV file must fit in the file: the decoder believes a
// chunk's size and asks for that much (a 112-byte file whose data chunk
// claims 4 GB asked for 4 GB).
bool CheckWavChunks(const std::vector<std::uint8_t>& bytes, std::string& reason) {
  // The chunks start after `RIFF`, a four-byte size and `WAVE`.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::string id(reinterpret_cast<const char*>(&bytes[at]), 4);
    // The id goes into a log message, so unprintable bytes are masked.
    for (char& c : id)
      if (c < 0x20 || c > 0x7e) c = '?';
    const std::uint64_t size = ReadLe32(&bytes[at + 4]);
    const std::uint64_t left = bytes.size() - (at + 8);
    if (size > left) {
      reason = "its `" + id + "` chunk claims " + std::to_string(size) + " bytes, the file has " +
               std::to_string(left) + " after it";
      return false;
    }
    // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes. If the last
    // pad byte is absent, `at` lands one past the end and the loop simply stops.
    at += 8 + size + (size & 1);
  }
  return true;
}

// WAV: let SDL decode it (it knows PCM, float, ADPCM and the odd chunk
// layouts); SDL_LoadWAV_RW needs no initialised subsystem.
bool ReadWavFormat(const std::vector<std::uint8_t>& bytes, Format& out, std::string& reason) {
  if (!CheckWavChunks(bytes, reason)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_AudioSpec wavFormat{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 hands rw to SDL, which closes it on failure too.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wavFormat, &buffer, &length)) {
    reason = SDL_GetError();
    return false;
  }
  // Only the format and the decoded length are wanted here; the clip keeps the encoded bytes.
  SDL_FreeWAV(buffer);
  // 16-bit stereo makes 4 bytes a frame, so 176400 decoded bytes at 44100 Hz are 44100 frames, one
  // second. The test below keeps both divisors above zero.
  const int frameBytes = SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels;
  if (frameBytes <= 0 || wavFormat.freq <= 0) {
    reason = "no sample format";
    return false;
  }
  out.sampleRate = wavFormat.freq;
  out.channels = wavFormat.channels;
  out.length = double(length / Uint32(frameBytes)) / wavFormat.freq;  // NOLINT(bugprone-integer-division): whole frames
  return true;
}

// Ogg: the length is the granule position (frames decoded so far) of the
// last page, read without decoding. Vorbis keeps its rate in the
// identification header; Opus always counts at 48 kHz after a pre-skip.
bool ReadOggFormat(const std::vector<std::uint8_t>& bytes, Format& out, std::string& reason) {
  if (bytes.size() < 28) {
    reason = "truncated Ogg page";
    return false;
  }
  const size_t segments = bytes[26];
  // A page header is 27 bytes, the last being the number of segments, followed by one length byte
  // per segment. With one segment the first packet starts at 28.
  const size_t packet = 27 + segments;
  std::uint64_t preSkip = 0;
  if (StartsWith(bytes, packet, "\x01vorbis") && bytes.size() >= packet + 16) {
    out.channels = bytes[packet + 11];
    out.sampleRate = int(ReadLe32(&bytes[packet + 12]));
  } else if (StartsWith(bytes, packet, "OpusHead") && bytes.size() >= packet + 12) {
    out.channels = bytes[packet + 9];
    out.sampleRate = 48000;
    preSkip = std::uint64_t(bytes[packet + 10]) | std::uint64_t(bytes[packet + 11]) << 8;
  } else {
    reason = "Ogg stream is neither Vorbis nor Opus";
    return false;
  }
  // Also catches a Vorbis rate too large for int, which has turned negative.
  if (out.sampleRate <= 0 || out.channels <= 0) {
    reason = "bad Ogg identification header";
    return false;
  }
  // Walk back over pages until one carries a granule position (-1 marks a
  // page on which no packet ends).
  for (size_t at = bytes.size() >= 27 ? bytes.size() - 27 : 0;; --at) {
    // The single-byte comparison cheaply rejects most positions. Starting 27 bytes from the end
    // keeps the version byte and the granule position, bytes 6 to 13, inside the buffer.
    if (bytes[at] == 'O' && StartsWith(bytes, at, "OggS") && bytes[at + 4] == 0) {
      const std::uint64_t granule = ReadLe64(&bytes[at + 6]);
      if (granule != ~std::uint64_t{0}) {
        // An Opus granule of 48312 with a pre-skip of 312 leaves 48000 frames, one second. The
        // comparison keeps the unsigned subtraction from wrapping.
        out.length = granule > preSkip ? double(granule - preSkip) / out.sampleRate : 0.0;
        return true;
      }
    }
    // Tested before the decrement, since an unsigned index would wrap below zero.
    if (at == 0) break;
  }
  reason = "no Ogg page with a position";
  return false;
}

}  // namespace

AudioClip::AudioClip() : id_(NextClipId()) {}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  std::vector<std::uint8_t> bytes;
  const RegularFile::Result r = RegularFile::Read(path, bytes, kMaxSoundBytes);
  if (!r.ok()) {
    if (r.status == RegularFile::Status::Missing || r.status == RegularFile::Status::Unreadable)
      Log::Warning("audio: cannot read sound file `" + path + "`; the clip plays as silence.");
    else
      Log::Warning("audio: sound file `" + path + "` is unreadable (" +
                   (r.status == RegularFile::Status::TooLarge
                        ? std::to_string(r.size) + " bytes, more than the " + std::to_string(kMaxSoundBytes >> 20) +
                              " MiB a sound may have"
                        : r.Why("")) +
                   "); the clip plays as silence.");
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = std::move(name);
    clip->path_ = path;
    return clip;
  }
  return Decode(std::move(name), path, std::move(bytes));
}

size_t AudioClip::DecodedBytes() const {
  // Worked out in double because a damaged granule position can make the length enormous.
  const double samples = length_ * sampleRate_ * channels_ * 2.0;
  const double total = samples + static_cast<double>(bytes_.size());
  return total >= 1e18 ? size_t{1} << 60 : static_cast<size_t>(total);
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(const std::string& name, std::vector<std::uint8_t> bytes) {
  return Decode(name, std::string(), std::move(bytes));
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::string path, std::vector<std::uint8_t> bytes) {
  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = std::move(name);
  clip->path_ = std::move(path);
  const std::string& shown = clip->path_.empty() ? clip->name_ : clip->path_;

  Format format;
  std::string reason;
  bool ok = false;
  // Other formats share the RIFF container, so the form type at byte 8 is checked as well.
  if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE")) {
    ok = ReadWavFormat(bytes, format, reason);
  } else if (StartsWith(bytes, 0, "OggS")) {
    ok = ReadOggFormat(bytes, format, reason);
  } else {
    reason = bytes.empty() ? "empty file" : "not a WAV or Ogg file";
  }
  if (!ok) {
    Log::Warning("audio: sound file `" + shown + "` is unreadable (" + reason + "); the clip plays as silence.");
    return clip;
  }
  // Moved only now, after the readers have finished with the bytes; a failed clip keeps its name
  // and path but no data.
  clip->bytes_ = std::move(bytes);
  clip->length_ = format.length;
  clip->sampleRate_ = format.sampleRate;
  clip->channels_ = format.channels;
  clip->valid_ = true;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(const std::string& name, double lengthSeconds) {
  // 8 kHz, 8-bit mono: silence needs no fidelity, and an hour stays under 30 MB.
  constexpr std::uint32_t kRate = 8000;
  constexpr double kMaxSeconds = 3600.0;
  // NaN fails the comparison and becomes 0; clamp alone would let it through.
  const double seconds = std::clamp(lengthSeconds >= 0.0 ? lengthSeconds : 0.0, 0.0, kMaxSeconds);
  const auto frames = static_cast<std::uint32_t>(std::lround(seconds * kRate));
  std::vector<std::uint8_t> wav;
  wav.reserve(44 + frames);
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44 header bytes. Half a second
  // is 4000 frames, a size field of 4036 and 4044 bytes in all.
  PutLe32(wav, 36 + frames);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe32(wav, 16);
  PutLe16(wav, 1);  // PCM
  PutLe16(wav, 1);  // mono
  PutLe32(wav, kRate);
  PutLe32(wav, kRate);  // bytes per second
  PutLe16(wav, 1);      // block align
  PutLe16(wav, 8);      // bits
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLe32(wav, frames);
  wav.insert(wav.end(), frames, std::uint8_t{128});  // unsigned 8-bit zero level

  auto clip = std::shared_ptr<AudioClip>(new AudioClip());
  clip->name_ = name;
  clip->bytes_ = std::move(wav);
  // Taken from the rounded frame count, so it matches the data: a request for 0.0001 s becomes one
  // frame, 0.000125 s.
  clip->length_ = double(frames) / kRate;
  clip->sampleRate_ = int(kRate);
  clip->channels_ = 1;
  clip->valid_ = true;
  return clip;
}

}  // namespace engine
