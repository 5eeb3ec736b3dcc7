// Checks the printed forms of reals by reading them back. A value built from
// at most 7 significant digits (4-byte) or 15 (8-byte) and an exponent, read
// as the program reads it, is printed by singleText / doubleText and read
// back with its type mark; it must give the same value, because the printed
// 7 or 16 digits lie no farther from the value than the digits it was built
// from. Any finite bit pattern must print without failing, in no more bytes
// than the longest string of its form ("-1.234567E+38",
// "-1.234567890123456D+308"), and read back within half a unit of its last
// digit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "fuzz_support.hpp"

namespace {

using quorvex::fuzz::check;
using quorvex::fuzz::FuzzInput;

constexpr std::size_t longestSingleText = 13;
constexpr std::size_t longestDoubleText = 23;

// Builds a string such as "-1234567E-12": the sign, the digits and the
// exponent come from the input.
std::string decimalFrom(FuzzInput& input, int digitCount, int lowestExponent, int exponentSpan) {
  const std::uint8_t shape = input.byte();
  std::string text = (shape & 1) != 0 ? "-" : "";
  const int digits = 1 + (shape >> 1) % digitCount;
  for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + input.byte() % 10);
  const int exponent = lowestExponent + (input.byte() << 8 | input.byte()) % exponentSpan;
  text += "E" + std::to_string(exponent);
  return text;
}

bool sameValue(double a, double b) {
  return a == b;  // a zero of either sign is the same value
}

// A printed number starts with its sign position (a blank or '-') and is no
// longer than the longest string of its form.
void checkShape(const std::string& form, std::size_t longest) {
  check(!form.empty() && form.size() <= longest, "a printed number of the wrong length", form);
  check(form[0] == ' ' || form[0] == '-', "a printed number without its sign position", form);
}

void singleRoundTrip(FuzzInput& input) {
  const std::string built = decimalFrom(input, 7, -52, 100);
  const double read = quorvex::numberFromText(built);
  if (std::fabs(read) >= quorvex::singleRoundsToInfinity) return;  // "Overflow" on storing
  const auto value = static_cast<float>(read);
  const std::string form = quorvex::singleText(value);
  checkShape(form, longestSingleText);
  const auto back = static_cast<float>(quorvex::numberFromText(form + "!"));
  check(sameValue(back, value), "a 4-byte real read back differs", built + " -> " + form);
}

void doubleRoundTrip(FuzzInput& input) {
  const std::string built = decimalFrom(input, 15, -340, 660);
  double value = 0;
  try {
    value = quorvex::numberFromText(built);
  } catch (const quorvex::RunFailure&) {
    return;  // beyond the largest 8-byte real
  }
  const std::string form = quorvex::doubleText(value);
  checkShape(form, longestDoubleText);
  const double back = quorvex::numberFromText(form + "#");
  check(sameValue(back, value), "an 8-byte real read back differs", built + " -> " + form);
}

// The value read back must lie within half a unit of the last digit shown,
// plus the rounding of the reading itself.
void checkNear(double value, double back, double relative, const std::string& form) {
  const double allowed = std::fabs(value) * relative + 1e-320;
  check(std::fabs(back - value) <= allowed, "a printed number far from its value", form);
}

void anySingle(FuzzInput& input) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | input.byte();
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) return;
  const std::string form = quorvex::singleText(value);
  checkShape(form, longestSingleText);
  checkNear(value, quorvex::numberFromText(form), 5.000001e-7, form);
}

void anyDouble(FuzzInput& input) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | input.byte();
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) return;
  const std::string form = quorvex::doubleText(value);
  checkShape(form, longestDoubleText);
  double back = 0;
  try {
    back = quorvex::numberFromText(form);
  } catch (const quorvex::RunFailure& failure) {
    // The largest reals, rounded to 16 digits, round up past the largest
    // 8-byte real.
    quorvex::fuzz::expectCode(failure, {quorvex::FailureCode::overflow}, form);
    check(std::fabs(value) > 1.797693134862315e308, "an overflow reading back", form);
    return;
  }
  checkNear(value, back, 6.2e-16, form);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // Several values per input, each kind chosen by a byte.
  for (int round = 0; round < 8 && size > 0; ++round) {
    switch (input.byte() % 4) {
      case 0:
        singleRoundTrip(input);
        break;
      case 1:
        doubleRoundTrip(input);
        break;
      case 2:
        anySingle(input);
        break;
      default:
        anyDouble(input);
        break;
    }
  }
  return 0;
}
