/*
 * Turns a linked program into a checked file and back. Store asks the driver for the binary,
 * Serialize puts a header of digests in front of it, and the bytes are renamed into the path
 * PathFor gives. Load reads that path, has Parse judge the bytes against this cache's driver text
 * and the caller's sources, and hands a usable binary to the driver, whose link status has the
 * last word. Neither does anything while enabled_ is false, and the counters then stay as they
 * are.
 */
#include "engine/render/gl/ProgramBinaryCache.h"

#include "engine/render/gl/GlApi.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Md5.h"

namespace engine::gl {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'Q', 'P', 'B', 'C'};
constexpr std::uint32_t kFileVersion = 1;
// magic, version, driver digest, source digest, format, name length, binary
// length, content digest.
constexpr size_t kHeaderBytes = 4 + 4 + 16 + 16 + 4 + 4 + 4 + 16;

// Lowest byte first whatever the machine's own order: 1 becomes 01 00 00 00, which GetU32 reads
// back.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Reads four bytes with no length check of its own; Parse rules out short input before calling it.
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The zero bytes keep the boundaries between the parts in the digest: without them vertex "ab"
// with fragment "c" would hash like vertex "a" with fragment "bc".
Md5::Digest SourceDigest(std::string_view name, std::string_view vertex, std::string_view fragment) {
  std::string all;
  all.reserve(name.size() + vertex.size() + fragment.size() + 2);
  all.append(name).push_back('\0');
  all.append(vertex).push_back('\0');
  all.append(fragment);
  return Md5::Raw(all);
}

// Hashes the name followed by the binary, so that Parse can recompute it from the file alone,
// without the caller's sources.
Md5::Digest ContentDigest(std::string_view name, const std::vector<std::uint8_t>& binary) {
  std::string all(name);
  all.append(reinterpret_cast<const char*>(binary.data()), binary.size());
  return Md5::Raw(all);
}

// glGetString returns null when it fails, and a std::string must not be built from null.
std::string GlText(GLenum what) {
  const auto* s = reinterpret_cast<const char*>(glGetString(what));
  return s ? s : "";
}

}  // namespace

// An empty folder disables the cache too. The test reads the member folder_, since the parameter
// has been moved from by then; this relies on folder_ being declared before enabled_.
ProgramBinaryCache::ProgramBinaryCache(fs::path folder, std::string driver, int binaryFormats)
    : folder_(std::move(folder)), driver_(std::move(driver)), enabled_(binaryFormats > 0 && !folder_.empty()) {}

ProgramBinaryCache ProgramBinaryCache::ForCurrentContext(fs::path folder) {
  GLint formats = 0;
#if !defined(QUINDLE_GLES)
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
#endif
  // All three strings count: a change in any one gives another driver digest, and files written
  // before it become OtherDriver.
  return ProgramBinaryCache(std::move(folder),
                            GlText(GL_VENDOR) + "\n" + GlText(GL_RENDERER) + "\n" + GlText(GL_VERSION), formats);
}

fs::path ProgramBinaryCache::PathFor(std::string_view name) const {
  std::string file;
  // "blur pass 1" becomes "blur-pass-1.glprogram", and so does "blur_pass_1". Names may therefore
  // share a file, which is why the full name is stored inside and compared in Parse.
  for (char c : name)
    file.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '-');
  return folder_ / (file + ".glprogram");
}

// The order written here has to match the offsets Parse reads, and kFileVersion has to change with
// it. A 4-byte name and a 1000-byte binary give 68 + 4 + 1000 = 1072 bytes.
std::vector<std::uint8_t> ProgramBinaryCache::Serialize(const Entry& entry, std::string_view vertex,
                                                        std::string_view fragment) const {
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  PutU32(out, kFileVersion);
  const Md5::Digest driver = Md5::Raw(driver_), source = SourceDigest(entry.name, vertex, fragment),
                    content = ContentDigest(entry.name, entry.binary);
  out.insert(out.end(), driver.begin(), driver.end());
  out.insert(out.end(), source.begin(), source.end());
  PutU32(out, entry.format);
  PutU32(out, static_cast<std::uint32_t>(entry.name.size()));
  PutU32(out, static_cast<std::uint32_t>(entry.binary.size()));
  out.insert(out.end(), content.begin(), content.end());
  out.insert(out.end(), entry.name.begin(), entry.name.end());
  out.insert(out.end(), entry.binary.begin(), entry.binary.end());
  return out;
}

ProgramBinaryCache::Verdict ProgramBinaryCache::Parse(const std::vector<std::uint8_t>& bytes, std::string_view wanted,
                                                      std::string_view vertex, std::string_view fragment, Entry& entry,
                                                      std::string& why) const {
  // Comes first because the reads below use fixed offsets inside the header.
  if (bytes.size() < kHeaderBytes) {
    why = "truncated (" + std::to_string(bytes.size()) + " bytes, shorter than the header)";
    return Verdict::Damaged;
  }
  if (std::memcmp(bytes.data(), kMagic, 4) != 0) {
    why = "not a program cache file";
    return Verdict::Damaged;
  }
  // Another layout is another game version's: rebuilt as a change of source.
  if (GetU32(&bytes[4]) != kFileVersion) return Verdict::OtherSource;
  // Past magic and version. From here the driver digest is at 0, source at 16, format at 32, the
  // two lengths at 36 and 40, and the content digest at 44, ending at 60, which is kHeaderBytes
  // less these 8.
  const std::uint8_t* p = bytes.data() + 8;
  Md5::Digest driver, source, content;
  std::memcpy(driver.data(), p, 16);
  std::memcpy(source.data(), p + 16, 16);
  const std::uint32_t format = GetU32(p + 32), nameLength = GetU32(p + 36), binaryLength = GetU32(p + 40);
  std::memcpy(content.data(), p + 44, 16);
  // Summed in 64 bits, so that two huge lengths cannot wrap round to the size of a small file. The
  // exact match also keeps the name and binary ranges below within the bytes.
  const std::uint64_t expected = kHeaderBytes + std::uint64_t(nameLength) + binaryLength;
  if (bytes.size() != expected) {
    why = bytes.size() < expected
              ? "truncated (" + std::to_string(bytes.size()) + " of " + std::to_string(expected) + " bytes)"
              : "longer than its header says (" + std::to_string(bytes.size()) + " bytes, not " +
                    std::to_string(expected) + ")";
    return Verdict::Damaged;
  }
  std::string name(reinterpret_cast<const char*>(bytes.data()) + kHeaderBytes, nameLength);
  std::vector<std::uint8_t> binary(bytes.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + nameLength), bytes.end());
  // Checked before driver and source, so that a file with spoiled content is reported as damaged
  // rather than passed over as another driver's.
  if (ContentDigest(name, binary) != content) {
    why = "its checksum does not match its content";
    return Verdict::Damaged;
  }
  if (driver != Md5::Raw(driver_)) return Verdict::OtherDriver;
  // Another program's file (two names that make one file name) counts as
  // another source.
  if (name != wanted || source != SourceDigest(wanted, vertex, fragment)) return Verdict::OtherSource;
  // The entry is filled only here; with any other verdict it stays as the caller passed it.
  entry.name = std::move(name);
  entry.format = format;
  entry.binary = std::move(binary);
  return Verdict::Usable;
}

bool ProgramBinaryCache::Load(std::string_view name, std::string_view vertex, std::string_view fragment,
                              unsigned program) {
  if (!enabled_) return false;
  const fs::path path = PathFor(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // No file is the normal case at a first start, so it counts as a miss without a log line.
    ++misses;
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Entry entry;
  std::string why;
  const Verdict verdict = Parse(bytes, name, vertex, fragment, entry, why);
  if (verdict == Verdict::Damaged) {
    // A damaged file counts as a miss as well, so misses includes damaged.
    ++damaged;
    ++misses;
    Log::Warning("ProgramBinaryCache: " + path.string() + ": " + why + "; compiling the program instead");
    return false;
  }
  if (verdict != Verdict::Usable) {
    ++misses;
    return false;
  }
#if defined(QUINDLE_GLES)
  (void)program;
  ++misses;
  return false;
#else
  glProgramBinary(program, entry.format, entry.binary.data(), static_cast<GLsizei>(entry.binary.size()));
  GLint linked = GL_FALSE;
  // glProgramBinary returns nothing; a refusal shows only in the link status.
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    // The driver's own check refused it (an update that kept its version
    // string): compiled and written again.
    ++misses;
    Log::Info("ProgramBinaryCache: " + path.string() + ": the driver did not take the kept program; compiling it");
    return false;
  }
  ++hits;
  return true;
#endif
}

void ProgramBinaryCache::Store(std::string_view name, std::string_view vertex, std::string_view fragment,
                               unsigned program) {
  if (!enabled_) return;
#if defined(QUINDLE_GLES)
  (void)name, (void)vertex, (void)fragment, (void)program;
#else
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // The driver reports 0 for a program that is not linked, and there is nothing to keep then.
  if (length <= 0) return;
  Entry entry;
  entry.name = std::string(name);
  entry.binary.resize(static_cast<size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, entry.binary.data());
  if (written <= 0) return;
  // Cut to what the driver really wrote before Serialize runs, so that the stored length and
  // checksum cover no leftover bytes.
  entry.binary.resize(static_cast<size_t>(written));
  entry.format = format;
  const std::vector<std::uint8_t> bytes = Serialize(entry, vertex, fragment);

  // Written beside its place and renamed over it: a reader sees the old file
  // or the new one, never half of one.
  const fs::path path = PathFor(name);
  // The process id keeps two running copies from writing into one temporary file. It lies in the
  // same folder as the target, so the rename does not cross file systems.
  const fs::path temporary = path.string() + ".tmp-" + std::to_string(::getpid());
  std::error_code ec;
  fs::create_directories(folder_, ec);
  bool ok = !ec;
  if (ok) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a full disk to light while the result can still be tested; the end of the
    // block then closes the file before it is renamed.
    ok = static_cast<bool>(out.flush());
  }
  if (ok) fs::rename(temporary, path, ec), ok = !ec;
  if (!ok) {
    // Reuses ec, whose value no longer matters: ok already holds the outcome.
    fs::remove(temporary, ec);
    if (!writeFailureSaid_)
      Log::Warning("ProgramBinaryCache: cannot write " + path.string() + "; programs are compiled at each start");
    writeFailureSaid_ = true;
    return;
  }
  ++stores;
#endif
}

}  // namespace engine::gl
