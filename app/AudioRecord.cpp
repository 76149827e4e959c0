/*
 * Copies the play records of the silent audio device into one JSON document and writes it to a
 * file in a single call, reporting a failed write through `error`.
 */
#include "app/AudioRecord.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/RegularFile.h"

using engine::PlayRecord;

namespace {
// With no default case, a compiler can warn when a new End value is not handled here.
const char* EndName(PlayRecord::End end) {
  switch (end) {
    case PlayRecord::End::Stopped: return "stopped";
    case PlayRecord::End::Finished: return "finished";
    case PlayRecord::End::Playing: break;
  }
  return "playing";
}
}  // namespace

bool WriteAudioRecord(const engine::SilentAudioDevice& device, const std::string& path, std::string& error) {
  // Made an array explicitly, so that a run without sounds writes [] and not null.
  nlohmann::json plays = nlohmann::json::array();
  for (const PlayRecord& p : device.Plays()) {
    nlohmann::json volumes = nlohmann::json::array();
    // Each change becomes a two-number array, [time, volume], in the order the device holds them.
    for (const auto& v : p.volumeChanges) volumes.push_back({v.time, v.volume});
    nlohmann::json seeks = nlohmann::json::array();
    for (const auto& s : p.seeks) seeks.push_back({s.time, s.position});
    // A play without a stop time gets a null "stop", so the key is present in every entry.
    plays.push_back({{"clip", p.clip},
                     {"source", p.source},
                     {"voice", p.voice},
                     {"oneShot", p.oneShot},
                     {"loop", p.loop},
                     {"offset", p.offset},
                     {"volume", p.volume},
                     {"start", p.startTime},
                     {"stop", p.stopTime ? nlohmann::json(*p.stopTime) : nlohmann::json(nullptr)},
                     {"end", EndName(p.end)},
                     {"volumes", volumes},
                     {"seeks", seeks}});
  }
  nlohmann::json doc = {{"format", 1}, {"endTime", device.Now()}, {"plays", plays}};
  std::string why;
  if (!engine::RegularFile::Write(path, doc.dump(1) + "\n", why)) {
    error = "cannot write the audio record " + path + " (" + why + ")";
    return false;
  }
  return true;
}
