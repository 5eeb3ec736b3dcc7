// The choice of the scan's tier: the processor asked once, and the test
// hook's choice over it while one lives.
#include "scan/scan_tier.hpp"

#include "basic/build_config.hpp"
#include "basic/byte_scan.hpp"
#include "log_blocks.hpp"

namespace quorvex {
namespace {

bool testChoiceMade = false;
ScanTier testChoice = ScanTier::exactSteps;

}  // namespace

ScanTier bestScanTier() {
#if QUORVEX_HAS_AVX2_TIER
  static const bool accelerate = hasAvx2();
  if (accelerate) return ScanTier::avx2Blocks;
#endif
  return ScanTier::plainBlocks;
}

ScanTierForTests::ScanTierForTests(ScanTier tier)
    : hadChoice_(testChoiceMade), previous_(testChoice) {
  testChoiceMade = true;
  testChoice = tier == ScanTier::avx2Blocks ? bestScanTier() : tier;
}

ScanTierForTests::~ScanTierForTests() {
  testChoiceMade = hadChoice_;
  testChoice = previous_;
}

ScanTier scanTierInUse() {
  return testChoiceMade ? testChoice : bestScanTier();
}

}  // namespace quorvex
