/*
 * Checks haptic calls without needing hardware: recording shows which presets were asked for, the
 * pattern table is compared across presets, and the device test accepts machines with or without
 * one. Recording must be on before a call for it to show up in Calls().
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"

using namespace engine;

TEST(Haptics, RecordingKeepsEveryCallInOrder) {
  Haptics haptics;
  haptics.SetRecording(true);
  haptics.MediumImpact();
  haptics.Success();
  haptics.LightImpact();
  haptics.Vibrate();
  // Play with a preset records the same entry as the named method, and the repeated Success stays
  // a separate call.
  haptics.Play(HapticPreset::Success);
  std::vector<HapticPreset> presets;
  for (const HapticCall& call : haptics.Calls()) {
    presets.push_back(call.preset);
    EXPECT_EQ(call.pattern.strength, Haptics::PatternOf(call.preset).strength);
  }
  EXPECT_EQ(presets,
            (std::vector<HapticPreset>{HapticPreset::MediumImpact, HapticPreset::Success, HapticPreset::LightImpact,
                                       HapticPreset::Vibrate, HapticPreset::Success}));
  haptics.ClearCalls();
  EXPECT_TRUE(haptics.Calls().empty());
  haptics.SetRecording(false);
  haptics.Success();
  EXPECT_TRUE(haptics.Calls().empty());
}

TEST(Haptics, PresetsGrowFromLightToPlainVibration) {
  const HapticPreset order[] = {HapticPreset::LightImpact, HapticPreset::MediumImpact, HapticPreset::Success,
                                HapticPreset::Vibrate};
  for (size_t i = 0; i < 4; ++i) {
    const HapticPattern p = Haptics::PatternOf(order[i]);
    EXPECT_GT(p.strength, 0.0f);
    EXPECT_LE(p.strength, 1.0f);
    if (i > 0) {
      // Strictly greater, so two presets with equal strength or duration fail as well.
      EXPECT_GT(p.strength, Haptics::PatternOf(order[i - 1]).strength);
      EXPECT_GT(p.milliseconds, Haptics::PatternOf(order[i - 1]).milliseconds);
    }
  }
  EXPECT_EQ(Haptics::NameOf(HapticPreset::MediumImpact), "MediumImpact");
}

TEST(Haptics, WithoutADeviceCallsDoNothing) {
  Haptics haptics;
  LogCapture capture;
  const bool opened = haptics.OpenDevice();  // headless machines have none
  EXPECT_EQ(opened, haptics.HasDevice());
  if (!opened) {
    EXPECT_TRUE(capture.ContainsSubstring("haptics: "));
    haptics.Success();
    haptics.Vibrate();
    // The capture began before OpenDevice, so neither the failed opening nor the later calls may
    // log a warning.
    EXPECT_TRUE(capture.Texts(LogLevel::Warning).empty());
  }
  haptics.CloseDevice();
  EXPECT_FALSE(haptics.HasDevice());
}
