// Day numbers: the Julian Day Number of a Gregorian date, so that the
// difference of two is the number of days between them; and the completion
// of today's date and of a log line's date from their texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/failure.hpp"

namespace quorvex {

std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day);

// Today from the console's date text "MM-DD-YYYY".
std::int32_t todayDayNumber(std::string_view dateText, const Where& where = Where::current());

// A log line's date from its key text (YYMMDD), in the century of today's
// date text.
std::int32_t lineDayNumber(std::string_view keyText, std::string_view dateText,
                           const Where& where = Where::current());

}  // namespace quorvex
