// Day numbers by the integer formula of Fliegel and Van Flandern, and the
// parsing of the date pieces from today's date string and a line's key.
#include "scan/day_number.hpp"
#include "basic/number_reading.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "basic/text_ops.hpp"

namespace quorvex {
namespace {

using Refusal = std::optional<FailureCode>;

// A date piece parsed as a number need not be an integer (".5" from a line
// with a point among its date characters). It is converted the way the
// program converts every real to a 32-bit integer: to the nearest one, ties
// to even, and beyond the 32-bit range it is an overflow. A failure gives 0
// and is stored in `refusal`; only the first failure is kept.
std::int32_t wholePiece(std::string_view piece, Refusal& refusal) {
  if (refusal) return 0;
  const NumberReading reading = readNumber(piece);
  if (reading.refusal) {
    refusal = reading.refusal;
    return 0;
  }
  const double value = std::nearbyint(reading.value);
  if (value < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      value > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    refusal = FailureCode::overflow;
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t wholePieceOrFail(std::string_view piece, const Where& where) {
  Refusal refusal;
  const std::int32_t value = wholePiece(piece, refusal);
  if (refusal) failRun(*refusal, where);
  return value;
}

// The year for a key's year piece. A two-digit year (an integer from 0 to
// 99) lies in the century that puts it nearest to today: from today's year
// minus 50 to today's year plus 49, so that on 01-02-2000 the year 99 is
// 1999. Any other piece is appended to today's century digits and parsed
// with them.
std::int32_t lineYear(std::string_view keyYear, std::string_view dateText, Refusal& refusal) {
  const NumberReading twoDigits = readNumber(keyYear);
  if (!twoDigits.refusal && twoDigits.value >= 0 && twoDigits.value <= 99 &&
      twoDigits.value == std::floor(twoDigits.value)) {
    const std::int32_t todayYear = wholePiece(rightPart(dateText, 4), refusal);
    return nearestYearOf(static_cast<std::int32_t>(twoDigits.value), todayYear);
  }
  // The century digits and the key's year digits, joined in place (at most
  // four characters) so that the window test allocates no string per line.
  const std::string_view century = midPart(dateText, 7, 2);
  std::array<char, 4> yearDigits{};
  const std::size_t centuryLength = century.copy(yearDigits.data(), 2);
  const std::size_t yearLength = centuryLength + keyYear.copy(yearDigits.data() + centuryLength, 2);
  return wholePiece(std::string_view(yearDigits.data(), yearLength), refusal);
}

std::int32_t lineDay(std::string_view keyText, std::string_view dateText, Refusal& refusal) {
  const std::int32_t year = lineYear(leftPart(keyText, 2), dateText, refusal);
  const std::int32_t month = wholePiece(midPart(keyText, 3, 2), refusal);
  const std::int32_t day = wholePiece(rightPart(keyText, 2), refusal);
  return dayNumber(year, month, day);
}

}  // namespace

std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  // 64-bit intermediates: for the years a date string can hold (up to four
  // digits) they give the same results as 32-bit ones, and extreme
  // arguments cannot overflow.
  const std::int64_t y = year;
  const std::int64_t m = month;
  const std::int64_t a = (m - 14) / 12;
  const std::int64_t b = 1461 * (y + 4800 + a) / 4;
  const std::int64_t c = 367 * (m - 2 - 12 * a) / 12;
  const std::int64_t d = 3 * ((y + 4900 + a) / 100) / 4;
  return static_cast<std::int32_t>(day - 32075 + b + c - d);
}

std::int32_t nearestYearOf(std::int32_t twoDigitYear, std::int32_t todayYear) {
  const std::int32_t earliest = todayYear - 50;
  return earliest + ((twoDigitYear - earliest) % 100 + 100) % 100;
}

std::int32_t todayDayNumber(std::string_view dateText, const Where& where) {
  const std::int32_t year = wholePieceOrFail(rightPart(dateText, 4, where), where);
  const std::int32_t month = wholePieceOrFail(leftPart(dateText, 2, where), where);
  const std::int32_t day = wholePieceOrFail(midPart(dateText, 4, 2, where), where);
  return dayNumber(year, month, day);
}

std::int32_t lineDayNumber(std::string_view keyText, std::string_view dateText,
                           const Where& where) {
  Refusal refusal;
  const std::int32_t number = lineDay(keyText, dateText, refusal);
  if (refusal) failRun(*refusal, where);
  return number;
}

std::optional<std::int32_t> readableLineDayNumber(std::string_view keyText,
                                                  std::string_view dateText) {
  Refusal refusal;
  const std::int32_t number = lineDay(keyText, dateText, refusal);
  if (refusal) return std::nullopt;
  return number;
}

CalendarDate calendarDateOf(std::int32_t dayNumber) {
  // The inverse of dayNumber, by the same authors.
  std::int64_t l = std::int64_t{dayNumber} + 68569;
  const std::int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  const std::int64_t day = l - 2447 * j / 80;
  l = j / 11;
  const std::int64_t month = j + 2 - 12 * l;
  const std::int64_t year = 100 * (n - 49) + i + l;
  return CalendarDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::string lineDateTextOf(std::int32_t dayNumber) {
  const CalendarDate date = calendarDateOf(dayNumber);
  auto twoDigits = [](std::int64_t value) {
    const auto digits = static_cast<int>((value % 100 + 100) % 100);
    return std::string{static_cast<char>('0' + digits / 10), static_cast<char>('0' + digits % 10)};
  };
  return twoDigits(date.month) + "-" + twoDigits(date.day) + "-" + twoDigits(date.year);
}

}  // namespace quorvex
