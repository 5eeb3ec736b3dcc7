// Day numbers: the Julian Day Number of a Gregorian date, so that the
// difference of two is the number of days between them. Also the parsing
// of today's date and of a log line's date from their strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basic/calendar_date.hpp"
#include "basic/failure.hpp"

namespace quorvex {

// Uses the integer formula of Fliegel and Van Flandern. Any integers are
// accepted, dates that do not exist included, and nothing fails.
std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day);

// Today from the console's date string "MM-DD-YYYY": the year from its last
// four characters, the month from its first two, the day from characters 4
// and 5.
std::int32_t todayDayNumber(std::string_view dateText, const Where& where = Where::current());

// The year ending in a two-digit year number (0 to 99) that lies nearest
// to today's year: from today's year minus 50 to today's year plus 49.
std::int32_t nearestYearOf(std::int32_t twoDigitYear, std::int32_t todayYear);

// A log line's date from its key (YYMMDD) and today's date string: the
// month is the key's characters 3 and 4, the day its last two. The year is
// the one from today's year minus 50 to today's year plus 49 that ends in
// the key's first two characters, when they parse as an integer from 0 to
// 99; otherwise it is today's century digits (characters 7 and 8 of the
// date string) followed by those two characters, parsed as one number. A
// short key gives shorter pieces, which are parsed all the same.
std::int32_t lineDayNumber(std::string_view keyText, std::string_view dateText,
                           const Where& where = Where::current());

// The same for the log, where a piece that does not parse as a number, or
// one beyond the 32-bit range, leaves the line without a date (nullopt).
std::optional<std::int32_t> readableLineDayNumber(std::string_view keyText,
                                                  std::string_view dateText);

// The calendar date of a day number: the inverse of dayNumber.
CalendarDate calendarDateOf(std::int32_t dayNumber);

// The date of a day number as a log line writes it: "MM-DD-YY".
std::string lineDateTextOf(std::int32_t dayNumber);

}  // namespace quorvex
