// Day numbers: the Julian Day Number of a Gregorian date, so that the
// difference of two is the number of days between them; and the completion
// of today's date and of a log line's date from their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basic/failure.hpp"

namespace quorvex {

// By the integer formula of Fliegel and Van Flandern; any whole numbers are
// taken, dates that do not exist included, and nothing fails.
std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day);

// Today from the console's date text "MM-DD-YYYY": the year from its last
// four characters, the month from its first two, the day from characters 4
// and 5.
std::int32_t todayDayNumber(std::string_view dateText, const Where& where = Where::current());

// The year ending in a two-digit year number (0 to 99) that lies nearest
// to today's year: from today's year minus 50 to today's year plus 49.
std::int32_t nearestYearOf(std::int32_t twoDigitYear, std::int32_t todayYear);

// A log line's date from its key text (YYMMDD) and today's date text: the
// month is the key's characters 3 and 4, the day its last two. The year is
// the one from today's year minus 50 to today's year plus 49 that ends in
// the key's first two characters, when they read as a whole number from 0
// to 99; otherwise today's century digits (characters 7 and 8 of the date
// text) followed by those two characters, read as one number. A short key
// gives shorter pieces, read all the same.
std::int32_t lineDayNumber(std::string_view keyText, std::string_view dateText,
                           const Where& where = Where::current());

// The same for the log, where a piece that the number reading refuses, or
// one beyond the 32-bit range, leaves the line without a date: none.
std::optional<std::int32_t> readableLineDayNumber(std::string_view keyText,
                                                  std::string_view dateText);

// The date of a day number as a log line writes it: "MM-DD-YY".
std::string lineDateTextOf(std::int32_t dayNumber);

}  // namespace quorvex
