#pragma once
// The headless runner's --audio-record: every sound the run played, as the
// silent (recording) device saw it, written as JSON when the run ends.
// tools/sounds/mix.py turns such a file into a WAV mix of the run.
#include <string>

namespace engine {
class SilentAudioDevice;
}

// Writes the device's record to `path`; false with `error` set when the file
// cannot be written. Format: docs/audio.md.
bool WriteAudioRecord(const engine::SilentAudioDevice& device, const std::string& path, std::string& error);
