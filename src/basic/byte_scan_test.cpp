// Every fast body of the byte scans, and each of its tiers on its own,
// against the plain reference: random buffers of every length from 0 to
// past 64 at every offset 0 to 15 into an allocation that ends where the
// bytes end (so that the sanitizers see a read past them), with each sought
// byte put at every place, among high codes and the near misses of the
// sought bytes.
#include "basic/byte_scan.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace quorvex {
namespace {

constexpr std::size_t longestLength = 100;
constexpr std::size_t offsets = 16;

using Bytes = std::vector<unsigned char>;

// The bytes around the sought ones: near misses of the line bytes and of
// 32, the letters' edges, and high codes (top bit set, equal to a sought
// byte in their low seven bits).
const Bytes nearMisses = {1,    9,    11,   12,   14,   25,   27,   31,   32,  33,
                          '`',  'a',  'z',  '{',  '@',  'A',  'Z',  '[',  127, 128,
                          0x8A, 0x8D, 0x9A, 0x9F, 0xA0, 0xC1, 0xE1, 0xFA, 0xFF};

class RandomBytes {
 public:
  // A byte that is none of `sought`: half the time a near miss, else any.
  unsigned char other(const Bytes& sought) {
    for (;;) {
      const auto byte =
          static_cast<unsigned char>(coin() ? nearMisses[below(nearMisses.size())] : below(256));
      if (std::find(sought.begin(), sought.end(), byte) == sought.end()) return byte;
    }
  }
  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
  }
  bool coin() { return below(2) == 0; }

 private:
  std::mt19937 engine_{20240315};
};

// Storage for `length` bytes at `offset` into an allocation that ends where
// the bytes end.
struct Placed {
  Placed(std::size_t offset, std::size_t length) : storage(offset + length), start(offset) {}
  char* from() { return storage.data() + start; }
  char* to() { return storage.data() + storage.size(); }
  std::vector<char> storage;
  std::size_t start;
};

// The case a check is on (length, offset and placed bytes), printed only
// when the check fails.
struct Spot {
  std::size_t length = 0;
  std::size_t offset = 0;
  int byte = -1;  // -1: no sought byte
  std::size_t place = 0;
  std::size_t later = 0;  // 0: no second one
};
std::ostream& operator<<(std::ostream& out, const Spot& spot) {
  out << "length " << spot.length << ", offset " << spot.offset;
  if (spot.byte < 0) return out << ", none sought";
  out << ", byte " << spot.byte << " at " << spot.place;
  if (spot.later != 0) out << " and another at " << spot.later;
  return out;
}

// Calls check(from, to, spot) on the random bytes of every length and
// offset: once with no sought byte, then with each of the placed bytes (the
// sought ones or some of them) at each place, and with a second one
// somewhere after it.
template <typename Check>
void forEverySoughtPlace(const Bytes& sought, const Bytes& placed, Check check) {
  RandomBytes random;
  for (std::size_t length = 0; length <= longestLength; ++length) {
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      Placed bytes(offset, length);
      for (char* p = bytes.from(); p != bytes.to(); ++p)
        *p = static_cast<char>(random.other(sought));
      Spot spot{length, offset};
      check(bytes.from(), bytes.to(), spot);
      for (std::size_t place = 0; place < length; ++place) {
        const char kept = bytes.from()[place];
        for (unsigned char byte : placed) {
          bytes.from()[place] = static_cast<char>(byte);
          spot = Spot{length, offset, byte, place};
          check(bytes.from(), bytes.to(), spot);
          if (place + 1 < length) {
            spot.later = place + 1 + random.below(length - place - 1);
            const char keptLater = bytes.from()[spot.later];
            bytes.from()[spot.later] = static_cast<char>(placed[random.below(placed.size())]);
            check(bytes.from(), bytes.to(), spot);
            bytes.from()[spot.later] = keptLater;
          }
        }
        bytes.from()[place] = kept;
      }
    }
  }
}

using Find = const char* (*)(const char*, const char*);
using Holds = bool (*)(const char*, const char*);

const Bytes lineBytes = {0, 10, 13, 26};
const Bytes lineEnds = {10, 13};
const Bytes below32 = [] {
  Bytes all;
  for (unsigned char byte = 0; byte < 32; ++byte) all.push_back(byte);
  return all;
}();
// The bytes below 32 that are placed at every position: both ends of the
// range and a few between.
const Bytes someBelow32 = {0, 1, 9, 13, 26, 30, 31};

struct FindCase {
  const char* name;
  Find fast;
  Find reference;
  const Bytes* sought;
  const Bytes* placed;
};

TEST(ByteScan, SearchesFindWhatTheirReferenceFinds) {
  const FindCase cases[] = {
    {"findLineByteSwar", findLineByteSwar, findLineByteReference, &lineBytes, &lineBytes},
#if defined(__SSE2__)
    {"findLineByteSse2", findLineByteSse2, findLineByteReference, &lineBytes, &lineBytes},
    {"findLineEndSse2", findLineEndSse2, findLineEndReference, &lineEnds, &lineEnds},
    {"findByteBelow32Sse2", findByteBelow32Sse2, findByteBelow32Reference, &below32, &someBelow32},
#endif
    {"findLineByte", findLineByte, findLineByteReference, &lineBytes, &lineBytes},
    {"findLineEnd", findLineEnd, findLineEndReference, &lineEnds, &lineEnds},
    {"findByteBelow32Swar", findByteBelow32Swar, findByteBelow32Reference, &below32, &someBelow32},
    {"findByteBelow32", findByteBelow32, findByteBelow32Reference, &below32, &someBelow32},
  };
  for (const FindCase& c : cases) {
    forEverySoughtPlace(*c.sought, *c.placed,
                        [&](const char* from, const char* to, const Spot& spot) {
                          ASSERT_EQ(c.fast(from, to) - from, c.reference(from, to) - from)
                              << c.name << ": " << spot;
                        });
  }
}

// A run of NUL bytes of every length from every offset, ended by another
// byte (the lowest, one with its top bit set, the highest) or by the end.
TEST(ByteScan, TheEndOfARunOfNulBytesIsWhereTheReferenceFindsIt) {
  const std::pair<const char*, Find> tiers[] = {
    {"findNonNulSwar", findNonNulSwar},
#if defined(__SSE2__)
    {"findNonNulSse2", findNonNulSse2},
#endif
    {"findNonNul", findNonNul},
  };
  for (const auto& [name, fast] : tiers) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::size_t run = 0; run <= 70; ++run) {
        for (const int after : {-1, 1, 0x80, 0xff}) {
          Placed bytes(offset, run + (after < 0 ? 0 : 2));  // all NUL bytes
          if (after >= 0) bytes.from()[run] = static_cast<char>(after);
          ASSERT_EQ(fast(bytes.from(), bytes.to()) - bytes.from(),
                    findNonNulReference(bytes.from(), bytes.to()) - bytes.from())
              << name << ": offset " << offset << ", run " << run << ", then " << after;
        }
      }
    }
  }
}

TEST(ByteScan, LowByteMasksMarkWhatTheReferenceMarks) {
  // The mask of 64 bytes against the reference, which the block scan also
  // takes for the bytes short of a whole 64 at a block's end.
  forEverySoughtPlace(below32, someBelow32, [](const char* from, const char* to, const Spot& spot) {
    const auto length = static_cast<std::size_t>(to - from);
    if (length < lineMaskWidth) return;
    const std::uint64_t expected = lowByteMaskReference(from, lineMaskWidth);
    ASSERT_EQ(lowByteMask(from), expected) << spot;
#if defined(__SSE2__)
    ASSERT_EQ(lowByteMaskSse2(from), expected) << spot;
#endif
#if QUORVEX_HAS_AVX2_TIER
    if (hasAvx2()) {
      ASSERT_EQ(lowByteMaskAvx2(from), expected) << spot;
    }
#endif
    // Every line byte is marked: the first one found is at a set bit.
    const auto first =
        static_cast<std::size_t>(findLineByteReference(from, from + lineMaskWidth) - from);
    if (first < lineMaskWidth) {
      ASSERT_NE(expected >> first & 1, 0U) << spot;
    }
  });
  const std::string bytes = std::string("a\rb\n", 4) + std::string(1, '\0') + "\x1a\x1b\t";
  EXPECT_EQ(lowByteMaskReference(bytes.data(), bytes.size()), 0b10111010U);
  EXPECT_EQ(lowByteMaskReference(bytes.data(), 3), 0b10U);
}

struct HoldsCase {
  const char* name;
  Holds fast;
  Holds reference;
  const Bytes* sought;
  const Bytes* placed;
};

TEST(ByteScan, PresenceTestsAnswerAsTheirReference) {
  const HoldsCase cases[] = {
    {"holdsLineEndSwar", holdsLineEndSwar, holdsLineEndReference, &lineEnds, &lineEnds},
    {"holdsByteBelow32Swar", holdsByteBelow32Swar, holdsByteBelow32Reference, &below32,
     &someBelow32},
#if defined(__SSE2__)
    {"holdsLineEndSse2", holdsLineEndSse2, holdsLineEndReference, &lineEnds, &lineEnds},
    {"holdsByteBelow32Sse2", holdsByteBelow32Sse2, holdsByteBelow32Reference, &below32,
     &someBelow32},
#endif
    {"holdsLineEnd", holdsLineEnd, holdsLineEndReference, &lineEnds, &lineEnds},
    {"holdsByteBelow32", holdsByteBelow32, holdsByteBelow32Reference, &below32, &someBelow32},
  };
  for (const HoldsCase& c : cases) {
    forEverySoughtPlace(
        *c.sought, *c.placed, [&](const char* from, const char* to, const Spot& spot) {
          ASSERT_EQ(c.fast(from, to), c.reference(from, to)) << c.name << ": " << spot;
        });
  }
}

// The references themselves on a few plain cases, so that a fast body and
// a reference cannot agree on a wrong answer.
TEST(ByteScan, ReferencesFindTheBytesTheyName) {
  const std::string text = std::string("ab\x1b", 3) + "\t " + std::string(1, '\0') + "\r\n\x1a";
  const char* from = text.data();
  const char* to = from + text.size();
  EXPECT_EQ(findLineByteReference(from, to) - from, 5);
  EXPECT_EQ(findLineEndReference(from, to) - from, 6);
  EXPECT_EQ(findByteBelow32Reference(from, to) - from, 2);
  EXPECT_EQ(findLineByteReference(from, from + 5), from + 5);
  EXPECT_TRUE(holdsLineEndReference(from + 6, from + 7));
  EXPECT_FALSE(holdsLineEndReference(from, from + 6));
  EXPECT_FALSE(holdsByteBelow32Reference(from, from + 2));
  EXPECT_TRUE(holdsByteBelow32Reference(from, from + 3));
}

using UpperCase = void (*)(const char*, std::size_t, char*);

TEST(ByteScan, UpperCasingGivesWhatTheReferenceGives) {
  struct Case {
    const char* name;
    UpperCase fast;
  };
  const Case cases[] = {
    {"upperCaseBytesSwar", upperCaseBytesSwar},
#if defined(__SSE2__)
    {"upperCaseBytesSse2", upperCaseBytesSse2},
#endif
    {"upperCaseBytes", upperCaseBytes},
  };
  RandomBytes random;
  for (const Case& c : cases) {
    for (std::size_t length = 0; length <= longestLength; ++length) {
      for (std::size_t offset = 0; offset < offsets; ++offset) {
        Placed text(offset, length);
        for (char* p = text.from(); p != text.to(); ++p) *p = static_cast<char>(random.other({}));
        Placed fast(offset, length);
        std::string expected(length, '\0');
        c.fast(text.from(), length, fast.from());
        upperCaseBytesReference(text.from(), length, expected.data());
        ASSERT_EQ(std::string(fast.from(), length), expected)
            << c.name << ": length " << length << ", offset " << offset;
      }
    }
  }
}

// Every byte value in each of the eight places, among neighbours of every
// kind (letters, the codes around a, z, A and Z, high codes).
TEST(ByteScan, UpperCaseCapitalsAndDigitsOfEightBytesAtOnce) {
  const unsigned char neighbours[] = {'a', 'z', '`',  '{',  'A',  'Z',  '@',  '[',  '0', '9',
                                      '/', ':', 0x80, 0xB0, 0xB9, 0xC1, 0xE1, 0xFF, 0};
  for (int place = 0; place < 8; ++place) {
    for (int code = 0; code < 256; ++code) {
      for (unsigned char around : neighbours) {
        std::uint64_t bytes = 0;
        for (int i = 0; i < 8; ++i) {
          const auto c = i == place ? static_cast<unsigned char>(code) : around;
          bytes |= std::uint64_t{c} << (8 * i);
        }
        ASSERT_EQ(upperCaseEight(bytes), upperCaseEightReference(bytes))
            << "place " << place << ", code " << code;
        ASSERT_EQ(markCapitalLetters(bytes), (markBytesFromToReference<'A', 'Z'>(bytes)))
            << "place " << place << ", code " << code;
        ASSERT_EQ(markDigits(bytes), (markBytesFromToReference<'0', '9'>(bytes)))
            << "place " << place << ", code " << code;
      }
    }
  }
  EXPECT_EQ(upperCaseEightReference(0x7B7A61605B5A4140ULL), 0x7B5A41605B5A4140ULL);
  EXPECT_EQ((markBytesFromToReference<'A', 'Z'>(0x7B7A61605B5A4140ULL)), 0x0000000000808000ULL);
  EXPECT_EQ((markBytesFromToReference<'0', '9'>(0xB9393A302F414039ULL)), 0x0080008000000080ULL);
}

using Widen = void (*)(const char*, std::size_t, CellTail, void*);

TEST(ByteScan, WideningGivesTheCellsOfTheReference) {
  struct Case {
    const char* name;
    Widen fast;
  };
  const Case cases[] = {
#if defined(__SSE2__)
    {"widenCodesSse2", widenCodesSse2},
#endif
    {"widenCodes", widenCodes},
  };
  RandomBytes random;
  for (const Case& c : cases) {
    for (std::size_t count = 0; count <= longestLength; ++count) {
      for (std::size_t offset = 0; offset < offsets; ++offset) {
        Placed codes(offset, count);
        for (char* p = codes.from(); p != codes.to(); ++p)
          *p = static_cast<char>(random.below(256));
        const CellTail after = {static_cast<std::uint8_t>(random.below(256)),
                                static_cast<std::uint8_t>(random.below(256)),
                                static_cast<std::uint8_t>(random.below(256))};
        Placed fast(offset % 4, 4 * count);
        std::string expected(4 * count, '\0');
        c.fast(codes.from(), count, after, fast.from());
        widenCodesReference(codes.from(), count, after, expected.data());
        ASSERT_EQ(std::string(fast.from(), 4 * count), expected)
            << c.name << ": count " << count << ", offset " << offset;
      }
    }
  }
  std::array<unsigned char, 8> cells{};
  widenCodesReference("\x01\xff", 2, CellTail{7, 1, 0}, cells.data());
  EXPECT_EQ(cells, (std::array<unsigned char, 8>{1, 7, 1, 0, 0xFF, 7, 1, 0}));
}

TEST(ByteScan, ShortCopiesCopyEveryByte) {
  RandomBytes random;
  for (std::size_t length = 0; length <= longestLength; ++length) {
    for (std::size_t offset = 0; offset < offsets; ++offset) {
      Placed from(offset, length);
      for (char* p = from.from(); p != from.to(); ++p) *p = static_cast<char>(random.below(256));
      Placed to(15 - offset, length);
      copyShortBytes(to.from(), from.from(), length);
      ASSERT_EQ(std::string(to.from(), length), std::string(from.from(), length))
          << "length " << length << ", offset " << offset;
    }
  }
}

}  // namespace
}  // namespace quorvex
