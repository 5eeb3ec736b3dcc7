// Day numbers by the integer formula of Fliegel and Van Flandern.
#include "scan/day_number.hpp"

namespace quorvex {

std::int32_t dayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  std::int32_t a = (month - 14) / 12;
  std::int32_t b = 1461 * (year + 4800 + a) / 4;
  std::int32_t c = 367 * (month - 2 - 12 * a) / 12;
  std::int32_t d = 3 * ((year + 4900 + a) / 100) / 4;
  return day - 32075 + b + c - d;
}

// Placeholders until the scan lands.
std::int32_t todayDayNumber(std::string_view, const Where&) { return 0; }
std::int32_t lineDayNumber(std::string_view, std::string_view, const Where&) { return 0; }

}  // namespace quorvex
