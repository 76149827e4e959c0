// Entry point of the benchmark binary (every bench/*.cpp registers its cases).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
