/*
 * Checks the logger through LogCapture, which records what each test writes: exact and partial
 * matching, level filtering and writes from several threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Log.h"

using namespace engine;

TEST(Log, CaptureSeesExactTextsAndLevels) {
  LogCapture capture;
  Log::Info("LevelFailed");
  Log::Warning("Reference transform is not set.");
  Log::Error("Can't find PostProcessingController.");
  EXPECT_TRUE(capture.Contains("LevelFailed"));
  EXPECT_EQ(capture.Texts(LogLevel::Warning), std::vector<std::string>{"Reference transform is not set."});
  EXPECT_EQ(capture.Texts(LogLevel::Error).size(), 1u);
  // Contains compares whole texts, so a mere prefix of "LevelFailed" must not match.
  EXPECT_FALSE(capture.Contains("Level"));
  EXPECT_TRUE(capture.ContainsSubstring("Level"));
}

TEST(Log, MinimumLevelDropsLowerLines) {
  LogCapture capture;
  Log::SetMinimumLevel(LogLevel::Warning);
  Log::Info("dropped");
  Log::Warning("kept");
  // The minimum is set on Log, not on the capture, so it would otherwise stay raised for later
  // tests.
  Log::SetMinimumLevel(LogLevel::Info);
  EXPECT_EQ(capture.Lines().size(), 1u);
  LogLevel level;
  EXPECT_TRUE(Log::ParseLevel("error", level));
  EXPECT_EQ(level, LogLevel::Error);
  EXPECT_FALSE(Log::ParseLevel("loud", level));
}

TEST(Log, ManyThreadsWriteWholeLines) {
  LogCapture capture;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 250; ++i) Log::Info("line from a worker");
    });
  for (auto& th : threads) th.join();
  // 4 threads x 250 lines; a line mixed with another would not match and lower the count.
  EXPECT_EQ(capture.Count("line from a worker"), 1000u);
}
