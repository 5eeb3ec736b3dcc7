// The fast bodies of byte_scan.hpp too large to be inline: the text search.
#include "basic/byte_scan.hpp"

namespace quorvex {

#if defined(__SSE2__)
std::size_t findPatternSse2(std::string_view text, std::string_view pattern) {
  if (pattern.size() < 2 || pattern.size() > text.size()) return text.find(pattern);
  const char* const bytes = text.data();
  const std::size_t lastStart = text.size() - pattern.size();
  // The patterns are short: compared in place, not through a library call.
  auto matchesAt = [&](std::size_t at) {
    for (std::size_t i = 2; i < pattern.size(); ++i) {
      if (bytes[at + i] != pattern[i]) return false;
    }
    return true;
  };
  const __m128i first = _mm_set1_epi8(pattern[0]);
  const __m128i second = _mm_set1_epi8(pattern[1]);
  std::size_t at = 0;
  // Sixteen places read 17 bytes; each place found must leave room for the
  // whole pattern.
  for (; at + 16 < text.size() && at <= lastStart; at += 16) {
    unsigned mask = maskOf(_mm_and_si128(_mm_cmpeq_epi8(loadSixteen(bytes + at), first),
                                         _mm_cmpeq_epi8(loadSixteen(bytes + at + 1), second)));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(mask));
      if (place > lastStart) return std::string_view::npos;
      if (matchesAt(place)) return place;
    }
  }
  for (; at <= lastStart; ++at) {
    if (bytes[at] == pattern[0] && bytes[at + 1] == pattern[1] && matchesAt(at)) return at;
  }
  return std::string_view::npos;
}
#endif

}  // namespace quorvex
