// Parses the number at the start of a string as an 8-byte real: the
// decimal form (a sign, digits with at most one point, an exponent after E
// or D, with blanks, tabs, line feeds and carriage returns ignored inside
// it), the radix forms &H, &O and &, and the type suffixes # ! % & after
// the number. Anything that is not a number reads as 0. A type suffix that
// does not fit the value ends the run with "Type mismatch", and a magnitude
// beyond the 8-byte range with "Overflow".
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "basic/failure.hpp"

namespace quorvex {

// The characters that a string holding a number can begin with: digits,
// signs, the point, exponent letters, type suffixes and the whitespace
// skipped before a number. A string beginning with any other reads as 0.
inline constexpr std::array<bool, 256> numberStartCodes = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("0123456789+-.EeDd#!%& \t\n\r"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

constexpr bool mayBeginNumber(char c) {
  return numberStartCodes[static_cast<unsigned char>(c)];
}

// Parses with a fast path for strings of a few plain digits.
double numberFromText(std::string_view t, const Where& where = Where::current());

// The same parse for a string that another program wrote, where a bad
// number should skip the string instead of ending the run. Returns the
// value, or the failure that numberFromText would raise.
struct NumberReading {
  double value = 0;
  std::optional<FailureCode> refusal;
};
NumberReading readNumber(std::string_view t);

}  // namespace quorvex
