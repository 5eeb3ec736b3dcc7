// Every byte-scanning primitive of the program in one place: the searches
// for line bytes, line ends and controls, upper-casing, and the widening of
// codes into four-byte cells. Each comes as a plain reference (a loop over
// the bytes, which states what it means) and a fast version that the
// program calls. A fast version built from tiers (sixteen bytes with SSE2,
// eight in one 64-bit word, then byte by byte) exposes each tier, so that
// the tests can compare every one of them with the reference.
//
// The searches take the bytes [from, to) and return a pointer into them,
// or `to` when there is no such byte. No tier reads outside the range.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "basic/build_config.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace quorvex {

// ---------------------------------------------------------------------------
// Eight bytes in one 64-bit word. A byte is marked by its top bit. The
// marks are exact for the lowest marked byte and for whether any byte is
// marked; a byte above a truly marked one may be marked falsely by the
// borrow.

constexpr std::uint64_t eachByte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}
inline constexpr std::uint64_t byteTops = 0x8080808080808080ULL;

inline std::uint64_t loadEight(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}
inline std::uint32_t loadFour(const char* at) {
  std::uint32_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}
inline void storeEight(char* at, std::uint64_t word) {
  std::memcpy(at, &word, sizeof word);
}

// Marks the bytes below bound (1 to 128).
constexpr std::uint64_t markBytesBelow(std::uint64_t word, std::uint8_t bound) {
  return (word - eachByte(bound)) & ~word & byteTops;
}
constexpr std::uint64_t markZeroBytes(std::uint64_t word) {
  return markBytesBelow(word, 1);
}
constexpr std::uint64_t markBytesEqual(std::uint64_t word, std::uint8_t byte) {
  return markZeroBytes(word ^ eachByte(byte));
}
// The index (0 to 7) of the lowest marked byte of a word loaded from memory.
inline std::size_t firstMarkedByte(std::uint64_t marks) {
  static_assert(std::endian::native == std::endian::little);
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

#if defined(__SSE2__)
inline __m128i loadSixteen(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline unsigned maskOf(__m128i flags) {
  return static_cast<unsigned>(_mm_movemask_epi8(flags));
}
#endif

// ---------------------------------------------------------------------------
// The first byte that reading a line has to look at: 0, 10, 13 or 26.

constexpr bool isLineByte(char c) {
  return c == 0 || c == 10 || c == 13 || c == 26;
}

inline const char* findLineByteReference(const char* from, const char* to) {
  while (from != to && !isLineByte(*from)) ++from;
  return from;
}

inline const char* findLineByteSwar(const char* from, const char* to) {
  for (; to - from >= 8; from += 8) {
    const std::uint64_t word = loadEight(from);
    const std::uint64_t marks = markZeroBytes(word) | markBytesEqual(word, 10) |
                                markBytesEqual(word, 13) | markBytesEqual(word, 26);
    if (marks != 0) return from + firstMarkedByte(marks);
  }
  return findLineByteReference(from, to);
}

#if defined(__SSE2__)
inline const char* findLineByteSse2(const char* from, const char* to) {
  const __m128i nul = _mm_setzero_si128();
  const __m128i lineFeed = _mm_set1_epi8(10);
  const __m128i carriageReturn = _mm_set1_epi8(13);
  const __m128i endOfData = _mm_set1_epi8(26);
  for (; to - from >= 16; from += 16) {
    const __m128i bytes = loadSixteen(from);
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, lineFeed)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, endOfData)));
    if (const unsigned mask = maskOf(hits); mask != 0) return from + std::countr_zero(mask);
  }
  return findLineByteSwar(from, to);
}
#endif

inline const char* findLineByte(const char* from, const char* to) {
#if defined(__SSE2__)
  return findLineByteSse2(from, to);
#else
  return findLineByteSwar(from, to);
#endif
}

// ---------------------------------------------------------------------------
// The first byte that is not 0: the end of a run of NUL bytes, which
// reading drops (a hole in a sparse file is one such run).

inline const char* findNonNulReference(const char* from, const char* to) {
  while (from != to && *from == 0) ++from;
  return from;
}

inline const char* findNonNulSwar(const char* from, const char* to) {
  for (; to - from >= 8; from += 8) {
    const std::uint64_t word = loadEight(from);
    // The top bit of each byte that is not 0, exact for every byte.
    const std::uint64_t marks = (((word & ~byteTops) + ~byteTops) | word) & byteTops;
    if (marks != 0) return from + firstMarkedByte(marks);
  }
  return findNonNulReference(from, to);
}

#if defined(__SSE2__)
inline const char* findNonNulSse2(const char* from, const char* to) {
  const __m128i nul = _mm_setzero_si128();
  for (; to - from >= 16; from += 16) {
    const unsigned others = ~maskOf(_mm_cmpeq_epi8(loadSixteen(from), nul)) & 0xffffU;
    if (others != 0) return from + std::countr_zero(others);
  }
  return findNonNulSwar(from, to);
}
#endif

inline const char* findNonNul(const char* from, const char* to) {
#if defined(__SSE2__)
  return findNonNulSse2(from, to);
#else
  return findNonNulSwar(from, to);
#endif
}

// The line bytes of a whole block at once, together with the other
// controls up to 26: bit i of the mask is set when byte i is at most 26.
// The block scan of the log walks a block's lines by the set bits, one
// mask per 64 bytes, skipping the few that are not line bytes. Testing for
// "at most 26" takes two SSE2 instructions per sixteen bytes, where
// testing for the line bytes alone takes seven.

inline constexpr std::size_t lineMaskWidth = 64;
inline constexpr unsigned char highestLineByte = 26;

// The mask of the first count bytes (at most 64); the bits above count
// stay clear.
inline std::uint64_t lowByteMaskReference(const char* at, std::size_t count) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<unsigned char>(at[i]) <= highestLineByte) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

#if defined(__SSE2__)
// A byte is at most 26 when the smaller of it and 26 is itself.
inline std::uint64_t lowByteMaskSse2(const char* at) {
  const __m128i highest = _mm_set1_epi8(static_cast<char>(highestLineByte));
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = loadSixteen(at + std::ptrdiff_t{16} * part);
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes);
    mask |= std::uint64_t{maskOf(low)} << (16 * part);
  }
  return mask;
}
#endif

#if QUORVEX_HAS_AVX2_TIER
// The AVX2 version, for the code built for AVX2: two 32-byte halves. Its
// own target attribute keeps it one function in every unit that includes
// it.
[[gnu::target("avx2")]] inline std::uint64_t lowByteMaskAvx2(const char* at) {
  const __m256i highest = _mm256_set1_epi8(static_cast<char>(highestLineByte));
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  const auto low = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(first, highest), first)));
  const auto high = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(second, highest), second)));
  return std::uint64_t{high} << 32 | low;
}
// Whether the processor can run the code built for AVX2, BMI1 and BMI2.
inline bool hasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}
#endif

// The mask of 64 bytes.
inline std::uint64_t lowByteMask(const char* at) {
#if defined(__SSE2__)
  return lowByteMaskSse2(at);
#else
  return lowByteMaskReference(at, lineMaskWidth);
#endif
}

// ---------------------------------------------------------------------------
// Line ends in printed strings: bytes 10 and 13.

constexpr bool isLineEnd(char c) {
  return c == '\n' || c == '\r';
}

inline const char* findLineEndReference(const char* from, const char* to) {
  while (from != to && !isLineEnd(*from)) ++from;
  return from;
}

#if defined(__SSE2__)
inline unsigned lineEndMask(const char* at) {
  const __m128i bytes = loadSixteen(at);
  return maskOf(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
}

// Sixteen at a time; the tail is read as the sixteen bytes that end at
// `to`, ignoring those already seen. Fewer than sixteen in all go byte by
// byte.
inline const char* findLineEndSse2(const char* from, const char* to) {
  if (to - from < 16) return findLineEndReference(from, to);
  for (; to - from >= 16; from += 16) {
    if (const unsigned mask = lineEndMask(from); mask != 0) return from + std::countr_zero(mask);
  }
  if (from == to) return to;
  const auto seen = static_cast<unsigned>(16 - (to - from));
  const unsigned mask = lineEndMask(to - 16) >> seen;
  return mask != 0 ? from + std::countr_zero(mask) : to;
}
#endif

inline const char* findLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  return findLineEndSse2(from, to);
#else
  return findLineEndReference(from, to);
#endif
}

inline bool holdsLineEndReference(const char* from, const char* to) {
  return findLineEndReference(from, to) != to;
}

// Eight at a time, the last eight overlapping the ones before; fewer than
// eight in all go byte by byte.
inline bool holdsLineEndSwar(const char* from, const char* to) {
  if (to - from < 8) return holdsLineEndReference(from, to);
  auto marks = [](const char* at) {
    const std::uint64_t word = loadEight(at);
    return markBytesEqual(word, '\n') | markBytesEqual(word, '\r');
  };
  std::uint64_t found = marks(to - 8);
  for (; to - from > 8; from += 8) found |= marks(from);
  return found != 0;
}

#if defined(__SSE2__)
// Sixteen at a time, the last sixteen overlapping; below sixteen bytes, the
// word tier.
inline bool holdsLineEndSse2(const char* from, const char* to) {
  if (to - from < 16) return holdsLineEndSwar(from, to);
  unsigned found = lineEndMask(to - 16);
  for (; to - from > 16; from += 16) found |= lineEndMask(from);
  return found != 0;
}
#endif

inline bool holdsLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  return holdsLineEndSse2(from, to);
#else
  return holdsLineEndSwar(from, to);
#endif
}

// ---------------------------------------------------------------------------
// Bytes below 32, among which are all the controls of the screen.

constexpr bool isBelow32(char c) {
  return static_cast<unsigned char>(c) < 32;
}

inline const char* findByteBelow32Reference(const char* from, const char* to) {
  while (from != to && !isBelow32(*from)) ++from;
  return from;
}

inline const char* findByteBelow32Swar(const char* from, const char* to) {
  for (; to - from >= 8; from += 8) {
    if (const std::uint64_t marks = markBytesBelow(loadEight(from), 32); marks != 0) {
      return from + firstMarkedByte(marks);
    }
  }
  return findByteBelow32Reference(from, to);
}

#if defined(__SSE2__)
// Unsigned bytes at most 31: the larger of the byte and 31 is 31.
inline unsigned below32Mask(const char* at) {
  const __m128i highestLow = _mm_set1_epi8(31);
  return maskOf(_mm_cmpeq_epi8(_mm_max_epu8(loadSixteen(at), highestLow), highestLow));
}

// As in findLineEndSse2, the tail is read as the sixteen bytes that end at
// `to`; fewer than sixteen in all go through the word tier.
inline const char* findByteBelow32Sse2(const char* from, const char* to) {
  if (to - from < 16) return findByteBelow32Swar(from, to);
  for (; to - from >= 16; from += 16) {
    if (const unsigned mask = below32Mask(from); mask != 0) return from + std::countr_zero(mask);
  }
  if (from == to) return to;
  const auto seen = static_cast<unsigned>(16 - (to - from));
  const unsigned mask = below32Mask(to - 16) >> seen;
  return mask != 0 ? from + std::countr_zero(mask) : to;
}
#endif

inline const char* findByteBelow32(const char* from, const char* to) {
#if defined(__SSE2__)
  return findByteBelow32Sse2(from, to);
#else
  return findByteBelow32Swar(from, to);
#endif
}

inline bool holdsByteBelow32Reference(const char* from, const char* to) {
  return findByteBelow32Reference(from, to) != to;
}

inline bool holdsByteBelow32Swar(const char* from, const char* to) {
  if (to - from < 8) return holdsByteBelow32Reference(from, to);
  std::uint64_t found = markBytesBelow(loadEight(to - 8), 32);
  for (; to - from > 8; from += 8) found |= markBytesBelow(loadEight(from), 32);
  return found != 0;
}

#if defined(__SSE2__)
inline bool holdsByteBelow32Sse2(const char* from, const char* to) {
  if (to - from < 16) return holdsByteBelow32Swar(from, to);
  unsigned found = below32Mask(to - 16);
  for (; to - from > 16; from += 16) found |= below32Mask(from);
  return found != 0;
}
#endif

inline bool holdsByteBelow32(const char* from, const char* to) {
#if defined(__SSE2__)
  return holdsByteBelow32Sse2(from, to);
#else
  return holdsByteBelow32Swar(from, to);
#endif
}

// ---------------------------------------------------------------------------
// Upper case: only a to z change.

constexpr char upperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

constexpr std::uint64_t upperCaseEightReference(std::uint64_t bytes) {
  std::uint64_t upper = 0;
  for (int place = 0; place < 8; ++place) {
    const auto c = static_cast<char>(bytes >> (8 * place) & 0xFF);
    upper |= std::uint64_t{static_cast<unsigned char>(upperLetter(c))} << (8 * place);
  }
  return upper;
}

// All eight at once: a byte whose low seven bits are a to z and whose top
// bit is clear loses bit 5 (the value 32).
constexpr std::uint64_t upperCaseEight(std::uint64_t bytes) {
  const std::uint64_t low7 = bytes & ~byteTops;
  const std::uint64_t fromA = low7 + eachByte(0x80 - 'a');      // top set: low7 >= 'a'
  const std::uint64_t pastZ = low7 + eachByte(0x80 - 'z' - 1);  // top set: low7 > 'z'
  const std::uint64_t letters = fromA & ~pastZ & ~bytes & byteTops;
  return bytes ^ (letters >> 2);
}

// Marks each byte in the range low to high (both below 128), such as the
// capital letters or the digits, by its top bit.
template <char low, char high>
constexpr std::uint64_t markBytesFromToReference(std::uint64_t bytes) {
  std::uint64_t marks = 0;
  for (int place = 0; place < 8; ++place) {
    const auto c = static_cast<unsigned char>(bytes >> (8 * place) & 0xFF);
    if (c >= low && c <= high) marks |= std::uint64_t{0x80} << (8 * place);
  }
  return marks;
}

// All eight at once, each byte exactly (no carry crosses a byte).
template <char low, char high>
constexpr std::uint64_t markBytesFromTo(std::uint64_t bytes) {
  static_assert(low > 0 && low <= high);
  const std::uint64_t low7 = bytes & ~byteTops;
  const std::uint64_t fromLow = low7 + eachByte(0x80 - low);        // top set: low7 >= low
  const std::uint64_t pastHigh = low7 + eachByte(0x80 - high - 1);  // top set: low7 > high
  return fromLow & ~pastHigh & ~bytes & byteTops;
}

constexpr std::uint64_t markCapitalLetters(std::uint64_t bytes) {
  return markBytesFromTo<'A', 'Z'>(bytes);
}
constexpr std::uint64_t markDigits(std::uint64_t bytes) {
  return markBytesFromTo<'0', '9'>(bytes);
}

// Copies size bytes from `from` into `to`, upper-cased; the two must not
// overlap.
inline void upperCaseBytesReference(const char* from, std::size_t size, char* to) {
  for (std::size_t i = 0; i < size; ++i) to[i] = upperLetter(from[i]);
}

// Eight at a time, the last eight overlapping bytes already done (read
// from `from` again, they come out the same); fewer than eight go byte by
// byte.
inline void upperCaseBytesSwar(const char* from, std::size_t size, char* to) {
  if (size < 8) return upperCaseBytesReference(from, size, to);
  for (std::size_t at = 0; at + 8 <= size; at += 8)
    storeEight(to + at, upperCaseEight(loadEight(from + at)));
  storeEight(to + size - 8, upperCaseEight(loadEight(from + size - 8)));
}

#if defined(__SSE2__)
// Sixteen at a time in the same way (signed compares leave codes 128 to 255
// alone); below sixteen bytes, the word tier.
inline void upperCaseBytesSse2(const char* from, std::size_t size, char* to) {
  if (size < 16) return upperCaseBytesSwar(from, size, to);
  const __m128i beforeA = _mm_set1_epi8('a' - 1);
  const __m128i afterZ = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(32);
  auto upperSixteen = [&](std::size_t at) {
    const __m128i bytes = loadSixteen(from + at);
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                     _mm_sub_epi8(bytes, _mm_and_si128(letters, caseBit)));
  };
  for (std::size_t at = 0; at + 16 <= size; at += 16) upperSixteen(at);
  upperSixteen(size - 16);
}
#endif

inline void upperCaseBytes(const char* from, std::size_t size, char* to) {
#if defined(__SSE2__)
  upperCaseBytesSse2(from, size, to);
#else
  upperCaseBytesSwar(from, size, to);
#endif
}

// ---------------------------------------------------------------------------
// Widens codes into cells of four bytes: each code c becomes c, after[0],
// after[1], after[2] (for the screen: the code, its attribute and flags).

using CellTail = std::array<std::uint8_t, 3>;

inline void widenCodesReference(const char* codes, std::size_t count, CellTail after, void* cells) {
  auto* out = static_cast<unsigned char*>(cells);
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    out[0] = static_cast<unsigned char>(codes[i]);
    std::memcpy(out + 1, after.data(), after.size());
  }
}

#if defined(__SSE2__)
// Sixteen cells at a time (the last sixteen overlapping), two overlapping
// groups of eight for 8 to 15 codes, and fewer than eight one by one.
inline void widenCodesSse2(const char* codes, std::size_t count, CellTail after, void* cells) {
  if (count < 8) return widenCodesReference(codes, count, after, cells);
  auto* out = static_cast<char*>(cells);
  const __m128i tails =
      _mm_set1_epi32(static_cast<int>(std::uint32_t{after[0]} << 8 | std::uint32_t{after[1]} << 16 |
                                      std::uint32_t{after[2]} << 24));
  const __m128i zero = _mm_setzero_si128();
  auto storeFour = [&](char* at, __m128i fourCodesAsWords) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(fourCodesAsWords, tails));
  };
  auto widenEight = [&](std::size_t at, __m128i codesAsShorts) {
    storeFour(out + 4 * at, _mm_unpacklo_epi16(codesAsShorts, zero));
    storeFour(out + 4 * at + 16, _mm_unpackhi_epi16(codesAsShorts, zero));
  };
  auto widenSixteen = [&](std::size_t at) {
    const __m128i sixteen = loadSixteen(codes + at);
    widenEight(at, _mm_unpacklo_epi8(sixteen, zero));
    widenEight(at + 8, _mm_unpackhi_epi8(sixteen, zero));
  };
  auto widenLastEight = [&](std::size_t at) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + at));
    widenEight(at, _mm_unpacklo_epi8(eight, zero));
  };
  if (count < 16) {
    widenLastEight(0);
    widenLastEight(count - 8);
    return;
  }
  for (std::size_t at = 0; at + 16 <= count; at += 16) widenSixteen(at);
  widenSixteen(count - 16);
}
#endif

inline void widenCodes(const char* codes, std::size_t count, CellTail after, void* cells) {
#if defined(__SSE2__)
  widenCodesSse2(codes, count, after, cells);
#else
  widenCodesReference(codes, count, after, cells);
#endif
}

// ---------------------------------------------------------------------------
// A short copy (the log lines put into an output buffer are mostly 8 to 32
// bytes): two overlapping fixed-size copies instead of a library call.

// An empty range may come as null pointers, which memcpy must not be given.
inline void copyShortBytesReference(char* to, const char* from, std::size_t size) {
  if (size != 0) std::memcpy(to, from, size);
}

inline void copyShortBytes(char* to, const char* from, std::size_t size) {
  auto copyTwo = [&](auto block) {
    constexpr std::size_t width = sizeof block;
    std::memcpy(&block, from, width);
    decltype(block) last;
    std::memcpy(&last, from + size - width, width);
    std::memcpy(to, &block, width);
    std::memcpy(to + size - width, &last, width);
  };
  struct Sixteen {
    char bytes[16];
  };
  if (size >= 16 && size <= 32) {
    copyTwo(Sixteen{});
  } else if (size >= 8 && size < 16) {
    copyTwo(std::uint64_t{});
  } else if (size != 0) {
    std::memcpy(to, from, size);
  }
}

}  // namespace quorvex
