/*
 * Tries the places for the data folder in order of precedence and returns the first that applies,
 * with a word for where it came from.
 */
#include "app/AssetsLocation.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

AssetsLocation FindAssets(const std::string& option) {
  // A folder asked for by name never falls through to the next place: if it is missing, the root
  // is empty and RunGame stops with status 2.
  if (!option.empty()) return {IsFolder(option) ? option : std::string(), "--assets"};
  if (const char* env = std::getenv("QUINDLE_ASSETS"); env && *env)
    return {IsFolder(env) ? std::string(env) : std::string(), "QUINDLE_ASSETS"};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two steps up from the executable: /opt/q/bin/quindle gives /opt/q/share/quindle/assets. It
    // counts only if it holds a scenes folder.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "quindle" / "assets";
    if (IsFolder(installed / "scenes")) return {installed.string(), "installed"};
  }
  return {std::string(QUINDLE_SOURCE_DIR) + "/assets", "source tree"};
}
