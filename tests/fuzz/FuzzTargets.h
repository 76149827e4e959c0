#pragma once
// The loaders every file the game reads goes through, each fed raw bytes the
// way the game feeds it a file: the fuzzing harnesses (tests/fuzz/
// FuzzMain.cpp, built by scripts/fuzz) and the replay of every input that
// ever crashed or hung (FuzzReplayTest.cpp, in the normal suite) call these.
// Scene and input-script targets also play the loaded content for a few
// frames, since the faults found so far showed only in play.
//
// Each call makes its own runtime; files it must write go to a folder of its
// own under the system's temporary folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Target = void (*)(const uint8_t* data, size_t size);

struct NamedTarget {
  const char* name;
  Target run;
};

// Every target, by the name scripts/fuzz and the replay folders use:
// scene, template, material, solution, prefs, input, obj, wav, png, meshfont,
// font, ui, shader.
const std::vector<NamedTarget>& Targets();
Target Find(const std::string& name);

}  // namespace fuzz
