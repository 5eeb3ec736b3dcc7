// The inflater against zlib's own gzip files: the bytes back whatever the
// sizes of the pieces that go in and come out, members one after another,
// and a clear error for every kind of damage: a cut, a changed byte, a
// wrong checksum, no gzip data at all.
#include "disk/gzip_inflater.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/gzipped.hpp"

namespace quorvex {
namespace {

using testing::gzipped;

std::string someLog(std::size_t lines) {
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) {
    log += "Messages exported : " + std::to_string(i * 7 % 97) + " in AREA" +
           std::to_string(i % 13) + "\r\n";
  }
  return log;
}

struct Inflated {
  std::string bytes;
  DiskError error = DiskError::none;
  std::string damage;
};

// The whole stream through the inflater, the compressed bytes given in
// pieces of `piece` bytes.
Inflated inflate(const std::string& compressed, std::size_t piece, std::size_t outputSize) {
  GzipInflater inflater(outputSize);
  std::size_t given = 0;
  const GzipInflater::Source source = [&]() -> DiskResult<std::string_view> {
    const std::size_t count = std::min(piece, compressed.size() - given);
    const std::string_view bytes(compressed.data() + given, count);
    given += count;
    return {bytes, DiskError::none};
  };
  Inflated result;
  for (;;) {
    const DiskResult<std::string_view> next = inflater.next(source, outputSize);
    if (!next.ok()) {
      result.error = next.error;
      result.damage = inflater.damage();
      return result;
    }
    if (next.value.empty()) return result;
    EXPECT_LE(next.value.size(), outputSize);
    result.bytes += next.value;
  }
}

TEST(GzipInflater, GivesTheBytesBackWhateverThePieces) {
  const std::string log = someLog(20000);
  for (const int level : {1, 9}) {
    const std::string compressed = gzipped(log, level);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, compressed.size()}) {
      for (const std::size_t output : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
        if (piece == 1 && output == 1) continue;  // slow, and no new edge
        SCOPED_TRACE("level " + std::to_string(level) + ", pieces of " + std::to_string(piece) +
                     ", output of " + std::to_string(output));
        const Inflated inflated = inflate(compressed, piece, output);
        EXPECT_EQ(inflated.error, DiskError::none) << inflated.damage;
        EXPECT_TRUE(inflated.bytes == log);
      }
    }
  }
  // An empty file compressed is an empty stream, not a damaged one.
  EXPECT_EQ(inflate(gzipped(""), 4096, 4096).error, DiskError::none);
}

TEST(GzipInflater, MembersOneAfterAnotherAreOneStream) {
  const std::string first = someLog(100);
  const std::string second = someLog(300);
  const Inflated inflated = inflate(gzipped(first) + gzipped(second), 13, 512);
  EXPECT_EQ(inflated.error, DiskError::none) << inflated.damage;
  EXPECT_TRUE(inflated.bytes == first + second);
}

TEST(GzipInflater, EveryKindOfDamageIsAnError) {
  const std::string compressed = gzipped(someLog(2000));
  std::string changed = compressed;
  changed[compressed.size() / 2] ^= 0x55;
  std::string wrongChecksum = compressed;
  wrongChecksum[compressed.size() - 6] ^= 1;  // the CRC-32 before the length
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut in the middle", compressed.substr(0, compressed.size() / 2)},
      {"cut before its trailer", compressed.substr(0, compressed.size() - 4)},
      {"a byte changed", changed},
      {"a wrong checksum", wrongChecksum},
      {"no gzip data", "Messages exported : 12 in GENERAL\r\n"},
      {"an empty file", ""},
      {"a member and then something else", compressed + "junk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Inflated inflated = inflate(c.bytes, 4096, 4096);
    EXPECT_EQ(inflated.error, DiskError::damagedData);
    EXPECT_FALSE(inflated.damage.empty());
  }
}

TEST(GzipInflater, StartsAgainFromTheStart) {
  const std::string log = someLog(500);
  const std::string compressed = gzipped(log);
  GzipInflater inflater(100);
  std::size_t given = 0;
  const GzipInflater::Source source = [&]() -> DiskResult<std::string_view> {
    const std::string_view rest(compressed.data() + given, compressed.size() - given);
    given = compressed.size();
    return {rest, DiskError::none};
  };
  const std::string firstPiece(inflater.next(source, 100).value);
  inflater.next(source, 100);
  inflater.restart();
  given = 0;
  EXPECT_EQ(std::string(inflater.next(source, 100).value), firstPiece);
  EXPECT_EQ(firstPiece, log.substr(0, firstPiece.size()));
}

}  // namespace

// An inflater put aside between any two blocks, with the source moved back
// over the bytes it supplied that were not used, carries on where it
// stopped.
TEST(GzipInflater, GoesOnAfterBeingPutAside) {
  const std::string log = someLog(5000);
  const std::string compressed = gzipped(log);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{700}, compressed.size()}) {
    SCOPED_TRACE(piece);
    GzipInflater inflater(4096);
    std::size_t given = 0;
    const GzipInflater::Source source = [&]() -> DiskResult<std::string_view> {
      const std::size_t count = std::min(piece, compressed.size() - given);
      given += count;
      return {std::string_view(compressed.data() + given - count, count), DiskError::none};
    };
    std::string bytes;
    for (std::size_t limit = 1;; limit = limit * 3 % 5000 + 1) {
      const DiskResult<std::string_view> next = inflater.next(source, limit);
      ASSERT_TRUE(next.ok());
      if (next.value.empty()) break;
      EXPECT_LE(next.value.size(), limit);
      bytes += next.value;
      given -= inflater.putAside();
    }
    EXPECT_TRUE(bytes == log);
  }
}

}  // namespace quorvex
