// Reading the number at the start of a text, as an 8-byte real: the
// decimal form (a sign, digits with at most one point, an exponent after E
// or D; blanks, tabs, line feeds and carriage returns ignored inside it),
// the radix forms &H, &O and &, and the type marks # ! % & after the
// number. Anything that is no number reads as 0. A type mark that does not
// fit ends the run with "Type mismatch", a magnitude beyond the 8-byte range
// with "Overflow".
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "basic/failure.hpp"

namespace quorvex {

// The characters that a text holding a number can begin with: digits,
// signs, the point, exponent letters, type marks and those passed over
// before a number. A text beginning with any other reads as 0.
inline constexpr std::array<bool, 256> numberStartCodes = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("0123456789+-.EeDd#!%& \t\n\r"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

constexpr bool mayBeginNumber(char c) {
  return numberStartCodes[static_cast<unsigned char>(c)];
}

// The reading, with a fast path for texts of a few plain digits.
double numberFromText(std::string_view t, const Where& where = Where::current());

// The same reading for a text that another program wrote, where a refusal
// passes the text over instead of ending the run: the value, or the failure
// that numberFromText would raise.
struct NumberReading {
  double value = 0;
  std::optional<FailureCode> refusal;
};
NumberReading readNumber(std::string_view t);

}  // namespace quorvex
