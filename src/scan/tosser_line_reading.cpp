/*
 * Checks and orders calendar dates, finds the year of a date written without one, and turns an
 * area's tag and count into a counts line. The year search tries candidates through isCalendarDate
 * and isBefore. The area's name is written into a buffer the caller owns, so nothing is kept here
 * between calls.
 */
#include "tosser_line_reading.hpp"

#include "basic/byte_scan.hpp"

namespace quorvex::tosser {

std::optional<int> monthOfName(std::string_view name) {
  static constexpr std::array<std::string_view, 12> names = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

namespace {

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

}  // namespace

bool isCalendarDate(CalendarDate date) {
  // The month is tested first because daysInMonth indexes its table with month - 1.
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= daysInMonth(date.year, date.month);
}

CalendarDate nextDay(CalendarDate date) {
  if (date.day < daysInMonth(date.year, date.month)) {
    ++date.day;
  } else if (date.month < 12) {
    ++date.month;
    date.day = 1;
  } else {
    ++date.year;
    date.month = 1;
    date.day = 1;
  }
  return date;
}

bool isBefore(CalendarDate first, CalendarDate second) {
  if (first.year != second.year) return first.year < second.year;
  if (first.month != second.month) return first.month < second.month;
  return first.day < second.day;
}

std::optional<CalendarDate> dateOnOrBefore(int month, int day, CalendarDate today) {
  // 29 February goes back to the last leap year, at most eight years.
  for (int year = today.year; year > today.year - 9; --year) {
    const CalendarDate date{year, month, day};
    // With today 5 January 2024, 31 December fails for 2024 as later than today and is taken for
    // 2023.
    if (isCalendarDate(date) && !isBefore(today, date)) return date;
  }
  return std::nullopt;
}

bool makeCountsLine(std::string_view tag, std::optional<Single> count, std::string& nameBuffer,
                    LogLine& line) {
  if (!count) {
    // The line's counts stay untouched here, and false tells the caller not to set any.
    line.kind = LogLineKind::countsRefused;
    line.refusal = PassedOver::countOutOfRange;
    return false;
  }
  line.kind = LogLineKind::areaCounts;
  line.counts = {};
  line.counts.area = areaName(tag, nameBuffer);
  line.counts.importsGiven = true;
  return true;
}

// The result views the buffer, so the next call with the same buffer overwrites it.
std::string_view areaName(std::string_view tag, std::string& buffer) {
  // The buffer keeps its room from line to line.
  buffer.resize(tag.size());
  upperCaseBytes(tag.data(), tag.size(), buffer.data());
  return buffer;
}

}  // namespace quorvex::tosser
