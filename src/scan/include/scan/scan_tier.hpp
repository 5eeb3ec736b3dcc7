// The tiers on which the log scan reads a log: the exact steps for every
// line, or the block path (which hands the lines it cannot take to the same
// steps) in one of its two builds. Every tier leaves the same of everything;
// they differ only in speed. The program scans on the best tier that the
// processor runs, chosen once per process.
#pragma once

#include <cstdint>

namespace quorvex {

enum class ScanTier : std::uint8_t {
  exactSteps,   // every line read through the file table and every step taken for it
  plainBlocks,  // the block path built for any x86-64 processor
  avx2Blocks,   // the block path built for AVX2 with BMI1 and BMI2
};

// The fastest tier this processor runs; the processor is asked once.
ScanTier bestScanTier();

// The test hook, and the only way to choose a tier: while one lives, every
// scan of the process runs on the tier it names (avx2Blocks on a processor
// without AVX2 gives plainBlocks) instead of the best one. For the tests,
// the whole-run fuzz target and the benchmarks' exact run, which hold the
// block builds to the exact steps; one at a time, on one thread.
class ScanTierForTests {
 public:
  explicit ScanTierForTests(ScanTier tier);
  ~ScanTierForTests();
  ScanTierForTests(const ScanTierForTests&) = delete;
  ScanTierForTests& operator=(const ScanTierForTests&) = delete;

 private:
  bool hadChoice_;
  ScanTier previous_;
};

}  // namespace quorvex
