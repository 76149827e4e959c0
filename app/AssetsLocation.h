#pragma once
// Where the game's data folder is, so that an installed or moved game runs:
// the --assets option, else the QUINDLE_ASSETS variable, else
// share/quindle/assets beside the bin folder the executable is in (what
// `cmake --install` lays out), else the assets folder of the source tree the
// binary was built from.
#include <string>

struct AssetsLocation {
  std::string root;  // the folder; empty when the one asked for does not exist
  std::string how;   // "--assets", "QUINDLE_ASSETS", "installed", "source tree"
};

// `option` is --assets ("" when not given). Reads /proc/self/exe for the
// executable's own place.
AssetsLocation FindAssets(const std::string& option);
