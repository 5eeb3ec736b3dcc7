// The choice of the scan's tier: the processor asked once.
#include "scan/scan_tier.hpp"

#include "basic/build_config.hpp"
#include "basic/byte_scan.hpp"

namespace quorvex {

ScanTier bestScanTier() {
#if QUORVEX_HAS_AVX2_TIER
  static const bool accelerate = hasAvx2();
  if (accelerate) return ScanTier::avx2Blocks;
#endif
  return ScanTier::plainBlocks;
}

// Only avx2Blocks is checked, becoming plainBlocks where the build or the processor lacks AVX2;
// the other two tiers come back as asked.
ScanTier runnableScanTier(ScanTier tier) {
  return tier == ScanTier::avx2Blocks ? bestScanTier() : tier;
}

// Names match whole and in lower case; "avx2" is returned without asking the processor.
std::optional<ScanTier> scanTierNamed(std::string_view name) {
  if (name == "exact") return ScanTier::exactSteps;
  if (name == "plain") return ScanTier::plainBlocks;
  if (name == "avx2") return ScanTier::avx2Blocks;
  return std::nullopt;
}

}  // namespace quorvex
