// Byte scans of the console: where a text holds line-end bytes, controls
// or bytes below 32, many bytes at a time where SSE2 is there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

constexpr std::uint8_t bellCode = 7;
constexpr std::uint8_t tabCode = 9;
constexpr std::uint8_t lineFeedCode = 10;
constexpr std::uint8_t homeCode = 11;
constexpr std::uint8_t formFeedCode = 12;
constexpr std::uint8_t returnCode = 13;
constexpr std::uint8_t rightCode = 28;
constexpr std::uint8_t leftCode = 29;
constexpr std::uint8_t upCode = 30;
constexpr std::uint8_t downCode = 31;

// The codes that the screen acts on instead of showing them.
inline constexpr std::array<bool, 256> controlCodes = [] {
  std::array<bool, 256> table{};
  for (std::uint8_t code : {bellCode, tabCode, lineFeedCode, homeCode, formFeedCode, returnCode,
                            rightCode, leftCode, upCode, downCode})
    table[code] = true;
  return table;
}();

inline std::uint8_t codeOf(char c) {
  return static_cast<std::uint8_t>(c);
}

// The first byte 13 or 10 in [from, to), or to. Sixteen bytes at a time
// where SSE2 is there; a short text is looked at byte by byte.
inline const char* findLineEndByte(const char* from, const char* to) {
#if defined(__SSE2__)
  if (to - from >= 16) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    auto hits = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn))));
    };
    for (; to - from >= 16; from += 16) {
      if (const unsigned mask = hits(from); mask != 0) return from + __builtin_ctz(mask);
    }
    if (from == to) return to;
    // The last bytes: the sixteen that end at to, without those already seen.
    const auto seen = static_cast<unsigned>(16 - (to - from));
    const unsigned mask = hits(to - 16) >> seen;
    return mask != 0 ? from + __builtin_ctz(mask) : to;
  }
#endif
  while (from != to && *from != '\n' && *from != '\r') ++from;
  return from;
}

// Whether [from, to) holds a byte 13 or 10 at all: the answer for almost
// every echoed line is no, found with a few overlapping loads instead of a
// search.
inline bool holdsLineEndByte(const char* from, const char* to) {
  const auto size = static_cast<std::size_t>(to - from);
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    auto hits = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn));
    };
    __m128i found = hits(to - 16);
    for (; to - from > 16; from += 16) found = _mm_or_si128(found, hits(from));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  if (size >= 8) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    auto holds = [](std::uint64_t eight) {
      const std::uint64_t lineFeeds = eight ^ (ones * '\n');
      const std::uint64_t returns = eight ^ (ones * '\r');
      return (((lineFeeds - ones) & ~lineFeeds) | ((returns - ones) & ~returns)) & tops;
    };
    auto load = [](const char* at) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, at, 8);
      return eight;
    };
    std::uint64_t found = holds(load(to - 8));
    for (; to - from > 8; from += 8) found |= holds(load(from));
    return found != 0;
  }
  for (; from != to; ++from) {
    if (*from == '\n' || *from == '\r') return true;
  }
  return false;
}

// Whether [from, to) holds a byte below 32. Sixteen bytes at a time where
// SSE2 is there (the last load overlapping the one before); a short text
// simply answers yes, and the caller looks at it byte by byte.
inline bool holdsByteBelow32(const char* from, const char* to) {
#if defined(__SSE2__)
  if (to - from >= 16) {
    const __m128i highestLow = _mm_set1_epi8(31);
    auto lows = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_cmpeq_epi8(_mm_max_epu8(bytes, highestLow), highestLow);
    };
    __m128i found = lows(to - 16);
    for (; to - from > 16; from += 16) found = _mm_or_si128(found, lows(from));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  return from != to;
}

}  // namespace quorvex
