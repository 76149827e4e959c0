#pragma once
// ProgramBinaryCache: linked GL programs kept on disk between runs, so that a
// later start loads what an earlier one compiled (glGetProgramBinary and
// glProgramBinary). See GlError.h for the GL layer's banner and
// docs/program-cache.md for the file format.
//
// One file per program, named after the program, in a folder of the caller's
// choosing (the game's: the player's cache folder). A file is used only when
// it was written by the same driver (vendor, renderer and version strings)
// from the same sources, its bytes are whole and the driver accepts it;
// anything else is compiled afresh and the file written again. A damaged file
// (truncated, wrong checksum, not a cache file) is said once, in one warning
// line naming it. Main thread only, with the context current. The browser
// build has no program binaries: there the cache is never enabled.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gl {

class ProgramBinaryCache {
 public:
  // A cache in `folder` (made when the first file is written) for the
  // driver named by `driver`. Enabled only when `binaryFormats` > 0 (what
  // GL_NUM_PROGRAM_BINARY_FORMATS reports).
  ProgramBinaryCache(std::filesystem::path folder, std::string driver, int binaryFormats);
  // The same for the current context: its strings and format count.
  static ProgramBinaryCache ForCurrentContext(std::filesystem::path folder);

  bool Enabled() const { return enabled_; }
  const std::filesystem::path& Folder() const { return folder_; }
  const std::string& Driver() const { return driver_; }

  // Makes `program` (a new, unlinked program object) the program built from
  // these sources, when the cache holds it and the driver takes it; false
  // otherwise (the program object is then left for the caller to build).
  bool Load(std::string_view name, std::string_view vertex, std::string_view fragment, unsigned program);
  // Keeps linked `program`, built from these sources. Failures to write are
  // logged once per cache (a full disk, a read-only folder) and change
  // nothing else.
  void Store(std::string_view name, std::string_view vertex, std::string_view fragment, unsigned program);

  // The file that holds program `name`.
  std::filesystem::path PathFor(std::string_view name) const;

  // What a file says, as Parse reads it; exposed for tests and tools.
  struct Entry {
    std::string name;
    std::uint32_t format = 0;
    std::vector<std::uint8_t> binary;
  };
  enum class Verdict { Usable, OtherDriver, OtherSource, Damaged };
  // Checks `bytes` (a whole file) against this cache's driver and program
  // `name`'s sources; fills `entry` when usable and `why` (a phrase) when
  // damaged.
  Verdict Parse(const std::vector<std::uint8_t>& bytes, std::string_view name, std::string_view vertex,
                std::string_view fragment, Entry& entry, std::string& why) const;
  // The bytes of a file holding `entry` for these sources.
  std::vector<std::uint8_t> Serialize(const Entry& entry, std::string_view vertex, std::string_view fragment) const;

  // Loads, stores and damaged files met since the cache was made.
  int hits = 0, misses = 0, stores = 0, damaged = 0;

 private:
  std::filesystem::path folder_;
  std::string driver_;
  bool enabled_ = false;
  bool writeFailureSaid_ = false;
};

}  // namespace engine::gl
