// Every input that ever crashed, hung or ran out of memory in a fuzzing run
// (tests/fuzz/regressions/TARGET/), replayed through the same target: each
// must load and play without a crash, within a few seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

TEST(FuzzReplay, EveryKeptFindingStaysFixed) {
  const fs::path root = fs::path(QUINDLE_SOURCE_DIR) / "tests" / "fuzz" / "regressions";
  int replayed = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const std::string target = folder.path().filename().string();
    fuzz::Target run = fuzz::Find(target);
    ASSERT_NE(run, nullptr) << "no fuzz target named " << target;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto start = std::chrono::steady_clock::now();
      run(bytes.data(), bytes.size());
      EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0)
          << "too slow: a hang";
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
  std::printf("[ fuzz replay ] inputs replayed: %d\n", replayed);
}
