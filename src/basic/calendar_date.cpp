/*
 * Turns calendar dates and local times into fixed-layout text, month first for people and year
 * first for ISO 8601. The functions share no state and check no calendar rules, so month 13 is
 * printed as it stands.
 */
#include "basic/calendar_date.hpp"

#include <cstdio>

namespace quorvex {

Text dateTextOf(CalendarDate date) {
  // The dates a clock can return are written digit by digit; any other
  // date goes through snprintf.
  if (date.month >= 0 && date.month <= 99 && date.day >= 0 && date.day <= 99 && date.year >= 0 &&
      date.year <= 9999) {
    Text formatted = "00-00-0000";
    // Keeps only the last decimal digit, so callers need only divide: 1993 / 10 is 199, which
    // gives '9'. The range check above rules out negative remainders.
    const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    formatted[0] = digit(date.month / 10);
    formatted[1] = digit(date.month);
    formatted[3] = digit(date.day / 10);
    formatted[4] = digit(date.day);
    formatted[6] = digit(date.year / 1000);
    formatted[7] = digit(date.year / 100);
    formatted[8] = digit(date.year / 10);
    formatted[9] = digit(date.year);
    return formatted;
  }
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
  return buffer;
}

Text isoDateOf(CalendarDate date) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buffer;
}

Text isoTextOf(const LocalTime& time) {
  const int offset = time.utcOffsetMinutes;
  // The sign is printed separately, so hours and minutes come from the magnitude: -210 gives '-',
  // 3 and 30.
  const int offsetMagnitude = offset < 0 ? -offset : offset;
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.date.year,
                time.date.month, time.date.day, time.hour, time.minute, time.second,
                offset < 0 ? '-' : '+', offsetMagnitude / 60, offsetMagnitude % 60);
  return buffer;
}

}  // namespace quorvex
