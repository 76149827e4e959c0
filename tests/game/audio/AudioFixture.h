#pragma once
// AudioFixture: a fresh run of the engine with the silent, recording audio
// device, recorded haptics and an in-memory preferences store, for the tests
// of the game's sound, music and haptics.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/EngineServices.h"
#include "engine/platform/Haptics.h"

class AudioFixture : public ::testing::Test {
 protected:
  void SetUp() override { engine::EngineServices::Install(rt); }

  static std::shared_ptr<engine::AudioClip> Clip(const std::string& name, double seconds = 1.0) {
    return engine::AudioClip::CreateSilent(name, seconds);
  }
  engine::SilentAudioDevice& Device() { return *engine::AudioSystem::Current()->Silent(); }
  const std::vector<engine::PlayRecord>& Plays() { return Device().Plays(); }
  // Clip names of every sound started so far, in order.
  std::vector<std::string> PlayedNames() {
    std::vector<std::string> out;
    for (const auto& p : Plays()) out.push_back(p.clip);
    return out;
  }
  engine::Haptics& HapticsService() { return *engine::Haptics::Current(); }

  // Steps `seconds` of frames at 60 per second (at least one frame).
  void Run(float seconds) {
    int frames = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() { rt.Step(1 / 60.f); }
  double Now() { return engine::Time::unscaledTimeAsDouble(); }

  engine::LogCapture log;
  engine::Runtime rt;
};
