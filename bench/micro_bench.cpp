// Microbenchmarks of the hot paths of a scan (in progress).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
