// The libFuzzer entry: one binary for every target, chosen by the
// QUINDLE_FUZZ_TARGET variable (scripts/fuzz sets it). Built only by
// scripts/fuzz, with clang and -fsanitize=fuzzer,address,undefined.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace {
fuzz::Target g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("QUINDLE_FUZZ_TARGET");
  g_target = name ? fuzz::Find(name) : nullptr;
  if (!g_target) {
    std::fprintf(stderr, "quindle-fuzz: set QUINDLE_FUZZ_TARGET to one of:");
    for (const auto& t : fuzz::Targets()) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  g_target(data, size);
  return 0;
}
