// Pieces that the readings of the tossers' logs share: numbers and English
// month names at a position of a line, calendar arithmetic, the year of a
// date written without one, and the dates handed to the scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "basic/calendar_date.hpp"
#include "scan/log_format.hpp"

namespace quorvex::tosser {

// A line as a cursor: every reader moves `at` past what it took, and
// leaves it where it was when the line does not hold what it looks for.
// Inline, as the readers run for every line of a log.
struct Cursor {
  std::string_view line;
  std::size_t at = 0;

  bool atEnd() const { return at >= line.size(); }
  std::string_view rest() const { return line.substr(at < line.size() ? at : line.size()); }
  // Exactly `expected` next.
  bool take(std::string_view expected) {
    if (rest().substr(0, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  }
  // One or more blanks; `minimum` of them at least.
  bool skipBlanks(std::size_t minimum = 1) {
    std::size_t end = at;
    while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) ++end;
    if (end - at < minimum) return false;
    at = end;
    return true;
  }
  // Exactly `digits` decimal digits.
  std::optional<int> fixedNumber(std::size_t digits) {
    if (at + digits > line.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = line[at + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    at += digits;
    return value;
  }
  // HH:MM:SS, as seconds since midnight.
  std::optional<int> timeOfDay() {
    Cursor moved = *this;
    const std::optional<int> hour = moved.fixedNumber(2);
    if (!hour || !moved.take(":")) return std::nullopt;
    const std::optional<int> minute = moved.fixedNumber(2);
    if (!minute || !moved.take(":")) return std::nullopt;
    const std::optional<int> second = moved.fixedNumber(2);
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    at = moved.at;
    return *hour * 3600 + *minute * 60 + *second;
  }
  // One or more decimal digits, as many as there are.
  std::optional<std::string_view> digits() {
    std::size_t end = at;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == at) return std::nullopt;
    const std::string_view run = line.substr(at, end - at);
    at = end;
    return run;
  }
  // A run of bytes other than blanks, not empty.
  std::optional<std::string_view> token() {
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end == at) return std::nullopt;
    const std::string_view word = line.substr(at, end - at);
    at = end;
    return word;
  }
};

// "Jan" to "Dec" as 1 to 12, as the tossers write them (English, this case).
std::optional<int> monthOfName(std::string_view name);

bool isCalendarDate(CalendarDate date);
CalendarDate nextDay(CalendarDate date);
bool isBefore(CalendarDate first, CalendarDate second);

// The date of a day and month written without a year: the year that puts
// it on today or nearest before it. Empty for a day that no year near
// today has (30 February).
std::optional<CalendarDate> dateOnOrBefore(int month, int day, CalendarDate today);

// A whole number read from a log is taken exactly into the scan's counts
// up to this many digits; a longer one is refused as out of range.
inline constexpr std::size_t countDigits = 7;
inline std::optional<Single> countOf(std::string_view digits) {
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  if (digits.size() - first > countDigits) return std::nullopt;
  std::int32_t value = 0;
  for (std::size_t at = first; at < digits.size(); ++at) value = value * 10 + (digits[at] - '0');
  return static_cast<Single>(value);
}

// Makes `line` the counts line of an area, all counts 0, or a refused one
// when `count` is empty (too long); true when the counts are to be set.
bool makeCountsLine(std::string_view tag, std::optional<Single> count, std::string& nameBuffer,
                    LogLine& line);

// The dates a format hands to the scan: a line opens a date when it carries
// a date other than the last one handed over, as a native log writes a dated
// line when its mail run begins; later lines of the same date open none.
class DateChanges {
 public:
  // Puts the date into `line` when it is a new one. A line of no other kind
  // becomes a dated line; an area's counts line keeps its kind and carries
  // the date as well.
  void give(CalendarDate date, LogLine& line) {
    if (given_ == date) return;
    given_ = date;
    line.date = form_.of(date);
    if (line.kind == LogLineKind::plain) line.kind = LogLineKind::dated;
  }
  void forget() { given_.reset(); }
  // The date handed over last, if any.
  std::optional<CalendarDate> given() const { return given_; }

 private:
  NativeDateForm form_;
  std::optional<CalendarDate> given_;
};

// The date that a date field of `size` bytes reads as (or none), kept with
// the field's bytes: the lines of one day repeat them, so that the field
// is read once for each change and compared on the other lines.
template <std::size_t size>
class KeptDate {
 public:
  // read: the field's date, called only for a field other than the last.
  template <class Read>
  std::optional<CalendarDate> of(const char* field, Read&& read) {
    if (!kept_ || std::memcmp(field, bytes_.data(), size) != 0) {
      std::memcpy(bytes_.data(), field, size);
      date_ = read(std::string_view(field, size));
      kept_ = true;
    }
    return date_;
  }

 private:
  std::array<char, size> bytes_{};
  bool kept_ = false;
  std::optional<CalendarDate> date_;
};

// A time of day read as Cursor::timeOfDay reads it, kept with its eight
// bytes: the lines of one second repeat them, so that a line that does
// is not read again.
class KeptTime {
 public:
  std::optional<int> read(Cursor& cursor) {
    constexpr std::size_t size = 8;  // HH:MM:SS
    if (cursor.at > cursor.line.size() || cursor.line.size() - cursor.at < size) {
      return cursor.timeOfDay();
    }
    const char* const bytes = cursor.line.data() + cursor.at;
    if (kept_ && std::memcmp(bytes, bytes_.data(), size) == 0) {
      cursor.at += size;
      return seconds_;
    }
    const std::optional<int> seconds = cursor.timeOfDay();
    if (seconds) {
      std::memcpy(bytes_.data(), bytes, size);
      seconds_ = *seconds;
      kept_ = true;
    }
    return seconds;
  }

 private:
  std::array<char, 8> bytes_{};
  int seconds_ = 0;
  bool kept_ = false;
};

// An area's name as the scan takes it: upper-cased into a buffer of the
// format's own (kept from line to line, so no allocation per line).
std::string_view areaName(std::string_view tag, std::string& buffer);

}  // namespace quorvex::tosser
