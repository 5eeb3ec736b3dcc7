// The block path built for a processor with AVX2, BMI1 and BMI2: the rules
// of log_blocks.inc compiled inside a region that targets them, in a
// namespace of its own, with the 64-byte masks made with AVX2. Only the
// functions defined in the region take that target: the headers come
// before it (log_blocks.hpp), so that no shared inline function is built
// for AVX2 here.
#include "log_blocks.hpp"

#if QUORVEX_HAS_AVX2_TIER

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif

namespace quorvex::avx2_tier {

inline std::uint64_t lineMaskOf(const char* at) {
  return lowByteMaskAvx2(at);
}

#include "log_blocks.inc"

}  // namespace quorvex::avx2_tier

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
