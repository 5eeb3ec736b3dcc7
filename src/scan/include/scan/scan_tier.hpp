// The tiers on which the log scan reads a log: the exact steps for every
// line, or the block path (which hands the lines it cannot take to the same
// steps) in one of its two builds. Every tier leaves the same of everything;
// they differ only in speed. A run scans on the tier of its options, the
// best one that the processor runs unless a test or a benchmark chose
// another.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex {

enum class ScanTier : std::uint8_t {
  exactSteps,   // every line read through the file table and every step taken for it
  plainBlocks,  // the block path built for any x86-64 processor
  avx2Blocks,   // the block path built for AVX2 with BMI1 and BMI2
};

// The fastest tier this processor runs; the processor is asked once.
ScanTier bestScanTier();

// The tier a scan asked for tier runs on: avx2Blocks on a processor without
// AVX2 gives plainBlocks.
ScanTier runnableScanTier(ScanTier tier);

// The tier named "exact", "plain" or "avx2"; none for any other name.
std::optional<ScanTier> scanTierNamed(std::string_view name);

// The environment variable through which the tests of the whole program
// and the benchmarks choose the tier of a run, read once at its entry.
inline constexpr const char* scanTierVariable = "QUORVEX_SCAN_TIER";

}  // namespace quorvex
