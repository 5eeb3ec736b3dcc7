/*
 * Builds a line's date texts and numeric key from a calendar date; by default a format takes no
 * buffered lines.
 */
#include "scan/log_format.hpp"

namespace quorvex {

bool LogFormat::takeBufferedLines(LogScan& /*scan*/) {
  return false;
}

LineDate NativeDateForm::of(CalendarDate date) {
  auto twoDigits = [](char* at, int value) {
    // The second remainder keeps a negative value within two digits: -5 gives 95.
    value = (value % 100 + 100) % 100;
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
  };
  twoDigits(&keyText_[0], date.year);
  twoDigits(&keyText_[2], date.month);
  twoDigits(&keyText_[4], date.day);
  twoDigits(&dateText_[0], date.month);
  dateText_[2] = '-';
  twoDigits(&dateText_[3], date.day);
  dateText_[5] = '-';
  twoDigits(&dateText_[6], date.year);
  const Single key =
      static_cast<Single>((date.year % 100 + 100) % 100 * 10000 + date.month * 100 + date.day);
  // The views point into this object's own buffers, so the next call overwrites them.
  return {std::string_view(keyText_.data(), keyText_.size()), key,
          std::string_view(dateText_.data(), dateText_.size())};
}

}  // namespace quorvex
