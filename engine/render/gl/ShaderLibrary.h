#pragma once
// ShaderLibrary: the shaders of a folder (assets/shaders/), found by the name
// on their first line and built on first request. See GlError.h for the GL
// layer's banner.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/ShaderSource.h"

namespace engine::gl {

class ShaderLibrary {
 public:
  // The shaders shipped with the game: <source tree>/assets/shaders.
  static std::string DefaultDirectory();

  // `dialect`: the GLSL the programs are built from (the build's own; a
  // desktop context with ES 3.0 compatibility also builds ES ones).
  explicit ShaderLibrary(std::string directory = DefaultDirectory(), ShaderDialect dialect = kBuildShaderDialect);

  // Reads every *.glsl file of the folder (no context needed). Malformed
  // files and names given twice are logged as errors ("ShaderLibrary:
  // <file>:<line>: <problem>") and left out. Returns how many shaders are
  // known afterwards. Scanning again forgets built programs.
  int Scan();

  // The parsed file of shader `name`; nullptr when there is none.
  const ShaderSource* Source(std::string_view name) const;
  // The program of shader `name`, built on first request (needs a current
  // context). nullptr when unknown or when it does not build; the reason is
  // logged as an error once per name.
  const ShaderProgram* Program(std::string_view name);
  // The program of pass `pass` of shader `name`. A file that mentions
  // QUINDLE_PASS is built once per pass asked for, with
  // "#define QUINDLE_PASS <pass>" in both stages, so each pass is its own
  // program (a software rasteriser runs every branch of a uniform if-chain
  // for every pixel; separate programs run only their own). Other files
  // give the same program for every pass (they may read the pass from the
  // u_Pass uniform).
  const ShaderProgram* Program(std::string_view name, int pass);
  // The same with the file's switches (ShaderSource.h) whose bits are set in
  // `switchesOff` (bit i: its i-th @switch line) built with their macro 0,
  // each such set its own program. 0: every switch on, the program above.
  const ShaderProgram* Program(std::string_view name, int pass, unsigned switchesOff);

  std::vector<std::string> Names() const;

  // Programs are loaded from `cache` when it holds them and kept in it when
  // built (null: always compiled). Not owning: the cache outlives the
  // library's builds.
  void SetBinaryCache(ProgramBinaryCache* cache) { cache_ = cache; }
  const std::string& Directory() const { return directory_; }

 private:
  struct Entry {
    ShaderSource source;
    std::unique_ptr<ShaderProgram> program;
    bool failed = false;
    bool perPass = false;  // the source mentions QUINDLE_PASS
    // Built variants by switches off (high 32 bits) and pass; null: failed.
    std::map<uint64_t, std::unique_ptr<ShaderProgram>> passes;
  };
  std::string directory_;
  ShaderDialect dialect_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> unknownReported_;
  ProgramBinaryCache* cache_ = nullptr;
};

}  // namespace engine::gl
