/*
 * Finds the .glsl files of one folder and builds programs from them when they are first asked for.
 * Scan fills entries_ by shader name; Program looks a name up there, builds it through the binary
 * cache if there is one, and keeps the result. Failures are kept too, so a broken shader is
 * compiled and logged once. Variants for a pass or with switches off live in a map of their own
 * within the entry. Scan empties entries_, so pointers from Source and Program must not be kept
 * across it.
 */
#include "engine/render/gl/ShaderLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/LaunchTrace.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/gl/ProgramBinaryCache.h"

namespace engine::gl {

std::string ShaderLibrary::DefaultDirectory() {
  // The shaders of the current runtime's assets folder (which the game may
  // have found elsewhere than the source tree: an installed copy).
  if (Runtime* rt = Runtime::Current(); rt && !rt->assetsRoot().empty()) return rt->assetsRoot() + "/shaders";
  return std::string(QUINDLE_SOURCE_DIR) + "/assets/shaders";
}

ShaderLibrary::ShaderLibrary(std::string directory, ShaderDialect dialect)
    : directory_(std::move(directory)), dialect_(dialect) {}

int ShaderLibrary::Scan() {
  namespace fs = std::filesystem;
  entries_.clear();
  // Forgotten as well, so a name still missing after a new scan is reported again.
  unknownReported_.clear();
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".glsl") files.push_back(it->path());
  // An error ends the loop above and lands here; the files found up to then are dropped and the
  // library stays empty.
  if (ec) {
    Log::Error("ShaderLibrary: " + directory_ + ": cannot list the folder (" + ec.message() + ")");
    return 0;
  }
  std::sort(files.begin(), files.end());  // stable choice of the first of two same-named files
  for (const auto& file : files) {
    Entry entry;
    std::string error;
    if (!LoadShaderSource(file.string(), entry.source, error, dialect_)) {
      Log::Error("ShaderLibrary: " + error);
      continue;
    }
    // The first file in path order keeps the name: if a.glsl and b.glsl both declare "glow",
    // a.glsl wins.
    auto found = entries_.find(entry.source.name);
    if (found != entries_.end()) {
      Log::Error("ShaderLibrary: " + file.string() + ":1: shader name " + entry.source.name + " is already used by " +
                 found->second.source.path + "; file ignored");
      continue;
    }
    // A plain text search in both stages: one mention of the macro is enough to give the shader a
    // program per pass.
    entry.perPass = entry.source.vertex.find("QUINDLE_PASS") != std::string::npos ||
                    entry.source.fragment.find("QUINDLE_PASS") != std::string::npos;
    // Copied out first, because the entry that holds the name is moved from in the same call.
    std::string name = entry.source.name;
    entries_.emplace(std::move(name), std::move(entry));
  }
  return static_cast<int>(entries_.size());
}

const ShaderSource* ShaderLibrary::Source(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.source;
}

const ShaderProgram* ShaderLibrary::Program(std::string_view name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    if (std::find(unknownReported_.begin(), unknownReported_.end(), name) == unknownReported_.end()) {
      unknownReported_.emplace_back(name);
      Log::Error("ShaderLibrary: no shader named " + std::string(name) + " in " + directory_);
    }
    return nullptr;
  }
  Entry& entry = it->second;
  if (entry.program) return entry.program.get();
  if (entry.failed) return nullptr;
  auto program = std::make_unique<ShaderProgram>();
  std::string error;
  // Build does not say where the program came from; a hit count that grew across the call means
  // the cache supplied it.
  const int hits = cache_ ? cache_->hits : 0;
  if (!program->Build(entry.source, error, cache_)) {
    entry.failed = true;
    Log::Error("ShaderLibrary: " + entry.source.path + ": " + error);
    return nullptr;
  }
  entry.program = std::move(program);
  LaunchTrace::Mark("shader " + entry.source.name + (cache_ && cache_->hits > hits ? " loaded" : " built"));
  return entry.program.get();
}

const ShaderProgram* ShaderLibrary::Program(std::string_view name, int pass) { return Program(name, pass, 0); }

const ShaderProgram* ShaderLibrary::Program(std::string_view name, int pass, unsigned switchesOff) {
  auto it = entries_.find(name);
  // Leaves an unknown name to the plain overload, which reports it once and returns null.
  if (it == entries_.end()) return Program(name);
  Entry& entry = it->second;
  const std::vector<ShaderSwitch>& switches = entry.source.switches;
  // Drops bits that have no switch. With 3 switches the mask is 7, so 10 (binary 1010) becomes 2;
  // otherwise equal programs would be built under different keys.
  switchesOff &= (1u << switches.size()) - 1;
  if (!entry.perPass) {
    if (switchesOff == 0) return Program(name);
    // The source does not depend on the pass, so all passes share one variant per set of switches.
    pass = 0;
  }
  // Switches in the high half, pass in the low: switches 2 and pass 3 give 0x200000003. The cast
  // to 32 bits keeps a negative pass from spilling into the switch half.
  const uint64_t key = static_cast<uint64_t>(switchesOff) << 32 | static_cast<uint32_t>(pass);
  auto found = entry.passes.find(key);
  if (found != entry.passes.end()) return found->second.get();
  // The defines go right after the #version line the loader put first.
  std::string define, label = entry.source.name;
  if (entry.perPass) {
    define = "#define QUINDLE_PASS " + std::to_string(pass) + "\n";
    label += " pass " + std::to_string(pass);
  }
  for (size_t i = 0; i < switches.size(); ++i) {
    // Bit i stands for switches[i], so the order of the switches in the source decides what a
    // caller's bits mean.
    if (!(switchesOff & (1u << i))) continue;
    define += "#define " + switches[i].macro + " 0\n";
    label += " without " + switches[i].macro;
  }
  auto withDefines = [&](std::string stage) {
    const size_t eol = stage.find('\n');
    stage.insert(eol == std::string::npos ? stage.size() : eol + 1, define);
    return stage;
  };
  auto program = std::make_unique<ShaderProgram>();
  std::string error;
  const int hits = cache_ ? cache_->hits : 0;
  if (!program->Build(label, withDefines(entry.source.vertex), withDefines(entry.source.fragment), error, cache_)) {
    Log::Error("ShaderLibrary: " + entry.source.path + ": " + error);
    program.reset();
  } else {
    LaunchTrace::Mark("shader " + label + (cache_ && cache_->hits > hits ? " loaded" : " built"));
  }
  // A failed build is stored as null, which the lookup above finds and returns without compiling
  // again.
  return (entry.passes[key] = std::move(program)).get();
}

std::vector<std::string> ShaderLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

}  // namespace engine::gl
