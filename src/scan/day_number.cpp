// Day numbers by the integer formula of Fliegel and Van Flandern, and the
// reading of the date pieces from the date text and a line's key text.
#include "scan/day_number.hpp"
#include "basic/number_reading.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "basic/text_ops.hpp"

namespace quorvex {
namespace {

// A date piece read as a number need not be whole (".5" from a line with a
// point among its date characters). It is made whole the way a real becomes
// a 32-bit whole number everywhere in the program: the nearest one, ties to
// even; beyond the 32-bit range it is an overflow.
std::int32_t wholePiece(std::string_view piece, const Where& where) {
  const double value = std::nearbyint(numberFromText(piece, where));
  if (value < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      value > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    failRun(FailureCode::overflow, where);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  // 64-bit intermediates: for the years a date text can give (up to four
  // digits) they equal the 32-bit ones, and far-out arguments cannot
  // overflow.
  const std::int64_t y = year;
  const std::int64_t m = month;
  const std::int64_t a = (m - 14) / 12;
  const std::int64_t b = 1461 * (y + 4800 + a) / 4;
  const std::int64_t c = 367 * (m - 2 - 12 * a) / 12;
  const std::int64_t d = 3 * ((y + 4900 + a) / 100) / 4;
  return static_cast<std::int32_t>(day - 32075 + b + c - d);
}

std::int32_t todayDayNumber(std::string_view dateText, const Where& where) {
  const std::int32_t year = wholePiece(rightPart(dateText, 4, where), where);
  const std::int32_t month = wholePiece(leftPart(dateText, 2, where), where);
  const std::int32_t day = wholePiece(midPart(dateText, 4, 2, where), where);
  return dayNumber(year, month, day);
}

std::int32_t lineDayNumber(std::string_view keyText, std::string_view dateText,
                           const Where& where) {
  // The century digits and the key's year digits, joined in place (at most
  // four characters) so that the window test takes no new text per line.
  const std::string_view century = midPart(dateText, 7, 2, where);
  const std::string_view keyYear = leftPart(keyText, 2, where);
  std::array<char, 4> yearText{};
  const std::size_t centuryLength = century.copy(yearText.data(), 2);
  const std::size_t yearLength = centuryLength + keyYear.copy(yearText.data() + centuryLength, 2);

  const std::int32_t year = wholePiece(std::string_view(yearText.data(), yearLength), where);
  const std::int32_t month = wholePiece(midPart(keyText, 3, 2, where), where);
  const std::int32_t day = wholePiece(rightPart(keyText, 2, where), where);
  return dayNumber(year, month, day);
}

}  // namespace quorvex
