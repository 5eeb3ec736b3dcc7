// Formatting 4-byte and 8-byte reals as strings. The exact binary value is
// rounded to 16 significant digits, a remainder of half a unit or more
// rounding up; a 4-byte real is then rounded to 7 digits by its 8th digit
// alone. Integers below 10^16 (above all, the bulletins' counts) need no
// rounding to 16 digits and are split into digits as integers; every other
// value gets its exact decimal expansion from std::to_chars, which rounds
// nothing when asked for as many digits as the expansion has.
#include "basic/number_text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace quorvex {
namespace {

// The digits of a value and their scale: |x| = digits x 10^exponent, with
// `count` digits and no trailing zero.
struct DecimalDigits {
  std::uint64_t digits = 0;
  int count = 0;
  int exponent = 0;
};

constexpr std::uint64_t powerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int digitCount(std::uint64_t v) {
  int count = 1;
  while (v >= 10) {
    v /= 10;
    ++count;
  }
  return count;
}

// Rounds `leading`, the first digits of a value whose next digit is `next`,
// up when that digit is 5 or more. `leading` has `width` digits, and its
// last digit has the place value 10^`exponent`; a carry out of the first
// digit leaves the single digit 1, one place higher.
void roundHalfUp(std::uint64_t& leading, int width, int& exponent, int next) {
  if (next < 5) return;
  ++leading;
  if (leading == powerOfTen(width)) {
    leading /= 10;
    ++exponent;
  }
}

// The value v x 10^exponent, whose v has at most 16 digits, rounded to
// `precision` digits (7 or 16) by the digit after them.
DecimalDigits fromSixteenDigits(std::uint64_t v, int exponent, int precision) {
  int count = digitCount(v);
  if (count > precision) {
    int dropped = count - precision;
    std::uint64_t unit = powerOfTen(dropped);
    int next = static_cast<int>((v / (unit / 10)) % 10);
    v /= unit;
    exponent += dropped;
    roundHalfUp(v, precision, exponent, next);
  }
  DecimalDigits d{v, 0, exponent};
  while (d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  d.count = digitCount(d.digits);
  return d;
}

// The digits of a finite non-zero |x|, rounded as the string forms require.
DecimalDigits decimalDigits(double magnitude, int precision) {
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
    return fromSixteenDigits(static_cast<std::uint64_t>(magnitude), 0, precision);
  }
  // The exact expansion, asked for with enough digits that to_chars rounds
  // nothing. magnitude = odd x 2^lowestBit; below 2^exponent2 it has at most
  // `leadingPowerBound` + 1 digits before the point, and with lowestBit < 0
  // exactly -lowestBit digits after it (2^-k = 5^k / 10^k).
  int exponent2 = 0;
  double fraction = std::frexp(magnitude, &exponent2);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int lowestBit = exponent2 - 53 + std::countr_zero(mantissa);
  int leadingPowerBound = exponent2 * 30103 / 100000 + 1;
  int expansionDigits = leadingPowerBound - std::min(lowestBit, 0);
  expansionDigits = std::clamp(expansionDigits, 16, 770);
  char buffer[800];
  std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                               std::chars_format::scientific, expansionDigits);
  // buffer: d.ddd...e[+-]xx
  const char* exponentPart = buffer;
  while (*exponentPart != 'e') ++exponentPart;
  int leadingPower = 0;
  std::from_chars(exponentPart + (exponentPart[1] == '+' ? 2 : 1), written.ptr, leadingPower);
  // The first 16 digits, and the 17th, which alone decides the rounding.
  std::uint64_t sixteen = static_cast<std::uint64_t>(buffer[0] - '0');
  for (int i = 2; i < 17; ++i) sixteen = sixteen * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
  int seventeenth = buffer[17] - '0';
  int exponent = leadingPower - 15;
  roundHalfUp(sixteen, 16, exponent, seventeenth);
  return fromSixteenDigits(sixteen, exponent, precision);
}

void appendDigits(char*& out, std::uint64_t digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  out += count;
}

Text numberText(double x, int precision, char exponentLetter) {
  if (x == 0) return " 0";
  const double magnitude = std::fabs(x);
  // Integers of at most `precision` digits print as their digits: the
  // bulletins' counts, days, percentages and colour numbers.
  const double wholeLimit = precision == 7 ? 1e7 : 1e16;
  if (magnitude < wholeLimit && magnitude == std::floor(magnitude)) {
    char digits[20];
    char* end = digits + sizeof digits;
    char* out = end;
    auto v = static_cast<std::uint64_t>(magnitude);
    do {
      *--out = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    *--out = x < 0 ? '-' : ' ';
    return Text(out, static_cast<std::size_t>(end - out));
  }
  DecimalDigits d = decimalDigits(magnitude, precision);
  // Sign, at most 16 digits, the point, and 16 zeros or a 5-character
  // exponent.
  char text[48];
  char* out = text;
  *out++ = x < 0 ? '-' : ' ';
  const int n = d.count;
  const int e = d.exponent;
  if (std::abs(e) <= precision && e + n <= precision) {
    const int k = e + n;
    if (k >= n) {
      appendDigits(out, d.digits, n);
      for (int i = 0; i < e; ++i) *out++ = '0';
    } else if (k > 0) {
      std::uint64_t tailUnit = powerOfTen(n - k);
      appendDigits(out, d.digits / tailUnit, k);
      *out++ = '.';
      appendDigits(out, d.digits % tailUnit, n - k);
    } else {
      *out++ = '.';
      for (int i = 0; i < -k; ++i) *out++ = '0';
      appendDigits(out, d.digits, n);
    }
  } else {
    std::uint64_t tailUnit = powerOfTen(n - 1);
    appendDigits(out, d.digits / tailUnit, 1);
    if (n > 1) {
      *out++ = '.';
      appendDigits(out, d.digits % tailUnit, n - 1);
    }
    *out++ = exponentLetter;
    int power = e + n - 1;
    *out++ = power < 0 ? '-' : '+';
    power = std::abs(power);
    appendDigits(out, static_cast<std::uint64_t>(power), power >= 100 ? 3 : 2);
  }
  return Text(text, static_cast<std::size_t>(out - text));
}

}  // namespace

Text singleText(Single x) {
  return numberText(double{x}, 7, 'E');
}

Text doubleText(double x) {
  return numberText(x, 16, 'D');
}

}  // namespace quorvex
