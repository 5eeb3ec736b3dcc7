// The block path built for any x86-64 processor: the rules of
// log_blocks.inc with the 64-byte masks of the line bytes made with SSE2.
#include "log_blocks.hpp"

namespace quorvex::plain_tier {

inline std::uint64_t lineMaskOf(const char* at) {
  return lowByteMask(at);
}

#include "log_blocks.inc"

}  // namespace quorvex::plain_tier
