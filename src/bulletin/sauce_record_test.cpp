// The SAUCE record read back field by field at the offsets of the published
// layout: the ID and version, blank-padded character fields, the date,
// little-endian integers, the type bytes and the NUL-padded font name.
#include "bulletin/sauce_record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorvex {
namespace {

std::string field(const std::array<char, sauceRecordSize>& record, std::size_t at,
                  std::size_t width) {
  return std::string(record.data() + at, width);
}

std::uint32_t littleEndian(const std::array<char, sauceRecordSize>& record, std::size_t at,
                           std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = value << 8 | static_cast<std::uint8_t>(record[at + i]);
  }
  return value;
}

TEST(SauceRecord, EveryFieldAtItsOffset) {
  const auto record =
      sauceRecord({"Bulletin Courtesy Of Quorvex", CalendarDate{2026, 3, 9}, 0x01020304, 1006});
  EXPECT_EQ(field(record, 0, 5), "SAUCE");
  EXPECT_EQ(field(record, 5, 2), "00");
  EXPECT_EQ(field(record, 7, 35), "Bulletin Courtesy Of Quorvex       ");
  EXPECT_EQ(field(record, 42, 20), std::string(20, ' '));  // author
  EXPECT_EQ(field(record, 62, 20), std::string(20, ' '));  // group
  EXPECT_EQ(field(record, 82, 8), "20260309");
  EXPECT_EQ(field(record, 90, 4), "\x04\x03\x02\x01");
  EXPECT_EQ(littleEndian(record, 90, 4), 0x01020304U);
  EXPECT_EQ(record[94], 1);                       // data type: character
  EXPECT_EQ(record[95], 1);                       // file type: ANSI
  EXPECT_EQ(littleEndian(record, 96, 2), 80U);    // TInfo1: columns
  EXPECT_EQ(littleEndian(record, 98, 2), 1006U);  // TInfo2: lines
  EXPECT_EQ(littleEndian(record, 100, 2), 0U);
  EXPECT_EQ(littleEndian(record, 102, 2), 0U);
  EXPECT_EQ(record[104], 0);  // comment lines
  EXPECT_EQ(record[105], 0);  // flags
  EXPECT_EQ(field(record, 106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(SauceRecord, ALongTitleIsCutToItsField) {
  const std::string title(50, 'T');
  const auto record = sauceRecord({title, CalendarDate{1993, 4, 7}, 0, 0});
  EXPECT_EQ(field(record, 7, 35), std::string(35, 'T'));
  EXPECT_EQ(field(record, 42, 1), " ");
  EXPECT_EQ(field(record, 82, 8), "19930407");
}

}  // namespace
}  // namespace quorvex
