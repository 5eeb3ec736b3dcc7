// The SAUCE record of the ANSI art convention, which BBS software and art
// viewers read from the end of an ANSI file for its title, date, width,
// line count and font: an end-of-file mark (byte 26), then 128 bytes that
// start with "SAUCE" and the version "00", with character fields padded
// with blanks and integers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/calendar_date.hpp"

namespace quorvex {

inline constexpr std::size_t sauceRecordSize = 128;
inline constexpr char endOfFileMark = 26;
inline constexpr std::uint16_t sauceColumns = 80;
inline constexpr std::string_view sauceFont = "IBM VGA";
inline constexpr std::size_t sauceTitleSize = 35;

struct SauceFields {
  std::string_view title;      // truncated to the field's 35 characters
  CalendarDate date;           // written CCYYMMDD
  std::uint32_t fileSize = 0;  // the bytes before the end-of-file mark
  std::uint16_t lines = 0;
};

// Builds the record that follows the end-of-file mark: the title, blank
// author and group, the date, the file size, data type 1 (character) and
// file type 1 (ANSI), 80 columns and the line count (TInfo1 and TInfo2), no
// comment lines, no flags, and the font name padded with NUL bytes (TInfoS).
std::array<char, sauceRecordSize> sauceRecord(const SauceFields& fields);

}  // namespace quorvex
