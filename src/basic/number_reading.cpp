// Parsing a number from the start of a string: the decimal form (sign,
// mantissa, exponent, with blanks, tabs, line feeds and carriage returns
// ignored inside it), the radix forms &H, &O and &, and the type suffix
// that may follow. This runs on every log line, so the common short
// strings of plain digits take a path of their own, and no path allocates:
// digits are gathered into a 64-bit integer, and only values that one exact
// multiplication or division cannot produce are handed to strtod, through
// a buffer on the stack.
#include "basic/number_reading.hpp"

#include "number_reading_general.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "basic/text_ops.hpp"

namespace quorvex {
namespace {

using Refusal = std::optional<FailureCode>;

// A number ends after this many characters, counted from its first one.
constexpr std::size_t numberCharLimit = 255;
// Digits of the mantissa beyond these are dropped without rounding.
constexpr int significantDigitLimit = 18;
// The exponent's value saturates here.
constexpr int exponentLimit = 32767;

constexpr std::uint64_t low32Mask = 0xFFFFFFFFu;

// 10^0 to 10^22: each of them is exactly representable as a double.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largestExactPower = 22;
// Integers up to 2^53 are exactly representable as doubles.
constexpr std::uint64_t largestExactWhole = std::uint64_t{1} << 53;

bool isIgnoredInNumber(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitValue(char c) {
  return c - '0';
}

bool isExponentLetter(char c) {
  char u = upperLetter(c);
  return u == 'E' || u == 'D';
}

bool isTypeSuffix(char c) {
  return c == '#' || c == '!' || c == '%' || c == '&';
}

// Whether an integer, with its sign applied, fits the size of a "%" or "&"
// suffix. `tooLarge` stands for a magnitude beyond every range here.
bool fitsSuffix(char mark, bool negative, std::uint64_t magnitude, bool tooLarge,
                std::int64_t highestPositive) {
  if (tooLarge) return false;
  std::int64_t lowest = mark == '%' ? -32768 : -2147483648LL;
  if (negative) return -static_cast<std::int64_t>(magnitude) >= lowest;
  return static_cast<std::int64_t>(magnitude) <= highestPositive;
}

// The value of the significant digits times 10^exponent, rounded to the
// nearest double, ties to even.
double scaledValue(std::uint64_t digits, long exponent) {
  if (exponent == 0) return static_cast<double>(digits);  // rounds to nearest, ties to even
  if (digits <= largestExactWhole && exponent >= -largestExactPower &&
      exponent <= largestExactPower) {
    // Both operands are exact, so the operation's own rounding is the only
    // one.
    double whole = static_cast<double>(digits);
    return exponent > 0 ? whole * exactPowersOfTen[exponent] : whole / exactPowersOfTen[-exponent];
  }
  // The number written as "<18 digits>e-<up to 6 digits>" and the
  // terminating zero.
  char written[40];
  char reversed[24];
  std::size_t length = 0;
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits != 0);
  while (count > 0) written[length++] = reversed[--count];
  written[length++] = 'e';
  if (exponent < 0) {
    written[length++] = '-';
    exponent = -exponent;
  }
  do {
    reversed[count++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (count > 0) written[length++] = reversed[--count];
  written[length] = '\0';
  // glibc's strtod rounds correctly to nearest, ties to even; it returns
  // infinity from the largest double plus half a unit on, and keeps results
  // in the subnormal range.
  return std::strtod(written, nullptr);
}

double readRadixForm(std::string_view t, std::size_t pos, Refusal& refusal) {
  ++pos;  // the "&"
  unsigned radix = 8;
  if (pos < t.size() && upperLetter(t[pos]) == 'H') {
    radix = 16;
    ++pos;
  } else if (pos < t.size() && upperLetter(t[pos]) == 'O') {
    ++pos;
  }
  const std::size_t limit = pos + std::min(t.size() - pos, numberCharLimit);
  bool negative = false;
  if (pos < limit && (t[pos] == '+' || t[pos] == '-')) {
    negative = t[pos] == '-';
    ++pos;
  }
  // Only the low 32 bits of the magnitude are kept; `tooLarge` records
  // whether it ever went beyond them.
  std::uint64_t magnitude = 0;
  bool tooLarge = false;
  for (; pos < limit; ++pos) {
    char c = upperLetter(t[pos]);
    unsigned value = radix;  // not a digit
    if (isDigit(c)) {
      value = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value = static_cast<unsigned>(c - 'A' + 10);
    }
    if (value >= radix) break;
    magnitude = magnitude * radix + value;
    if (magnitude > low32Mask) {
      tooLarge = true;
      magnitude &= low32Mask;
    }
  }
  const char after = pos < t.size() ? t[pos] : '\0';
  if ((after == '%' && !fitsSuffix('%', negative, magnitude, tooLarge, 65535)) ||
      (after == '&' && !fitsSuffix('&', negative, magnitude, tooLarge, 2147483647))) {
    refusal = FailureCode::typeMismatch;
    return 0.0;
  }
  if (negative && magnitude != 0) return -static_cast<double>(magnitude);
  if (magnitude <= 0xFFFF) {
    if (after == '&' || magnitude < 0x8000) return static_cast<double>(magnitude);
    return static_cast<double>(magnitude) - 65536.0;
  }
  return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)));
}

double readDecimalForm(std::string_view t, std::size_t start, Refusal& refusal) {
  const std::size_t limit = start + std::min(t.size() - start, numberCharLimit);
  std::size_t pos = start;
  // The next character of the number that is not ignored, or '\0' at its end.
  auto peek = [&]() -> char {
    while (pos < limit && isIgnoredInNumber(t[pos])) ++pos;
    return pos < limit ? t[pos] : '\0';
  };

  bool negative = false;
  char c = peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++pos;
    c = peek();
  }
  const bool beginsWithDigit = isDigit(c);

  // The integer part before any point, for the "%" and "&" suffixes; past
  // 10^10 it fits neither.
  std::uint64_t wholePart = 0;
  bool wholeTooLarge = false;
  std::uint64_t digits = 0;
  int significantCount = 0;
  long scale = 0;  // the power of ten of the last digit kept
  bool sawPoint = false;
  for (;; c = peek()) {
    if (isDigit(c)) {
      auto d = static_cast<std::uint64_t>(digitValue(c));
      if (!sawPoint && !wholeTooLarge) {
        wholePart = wholePart * 10 + d;
        if (wholePart > 10000000000ULL) wholeTooLarge = true;
      }
      if (significantCount == 0 && d == 0) {
        if (sawPoint) --scale;
      } else if (significantCount < significantDigitLimit) {
        digits = digits * 10 + d;
        ++significantCount;
        if (sawPoint) --scale;
      } else if (!sawPoint) {
        ++scale;  // dropped, but it still shifts the point
      }
      ++pos;
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
      ++pos;
    } else {
      break;
    }
  }

  bool hasExponent = false;
  long exponent = 0;
  if (isExponentLetter(c)) {
    hasExponent = true;
    ++pos;
    bool exponentNegative = false;
    c = peek();
    if (c == '+' || c == '-') {
      exponentNegative = c == '-';
      ++pos;
      c = peek();
    }
    for (; isDigit(c); c = peek()) {
      exponent = std::min<long>(exponent * 10 + digitValue(c), exponentLimit);
      ++pos;
    }
    if (exponentNegative) exponent = -exponent;
  }

  // The type suffix, after any ignored characters that follow the number.
  while (pos < t.size() && isIgnoredInNumber(t[pos])) ++pos;
  const char mark = pos < t.size() ? t[pos] : '\0';
  if (mark == '%' || mark == '&') {
    const bool fits =
        beginsWithDigit && !hasExponent &&
        fitsSuffix(mark, negative, wholePart, wholeTooLarge, mark == '%' ? 32767 : 2147483647);
    if (!fits) {
      refusal = FailureCode::typeMismatch;
      return 0.0;
    }
  }

  if (digits == 0) return 0.0;
  double magnitude = scaledValue(digits, scale + exponent);
  if (std::isinf(magnitude)) {
    refusal = FailureCode::overflow;
    return 0.0;
  }
  if (magnitude == 0.0) return 0.0;  // underflow returns 0, never a negative zero
  return negative ? -magnitude : magnitude;
}

double readByGeneralRules(std::string_view t, Refusal& refusal) {
  std::size_t pos = 0;
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\n')) ++pos;
  if (pos < t.size() && t[pos] == '&') return readRadixForm(t, pos, refusal);
  return readDecimalForm(t, pos, refusal);
}

double readWithFastPath(std::string_view t, Refusal& refusal) {
  // Most strings parsed here are the key fields and counts of log lines:
  // junk that cannot begin a number, or a few plain digits.
  if (t.empty() || !mayBeginNumber(t.front())) return 0.0;
  std::size_t pos = 0;
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\n')) ++pos;
  if (pos < t.size() && t[pos] == '&') return readRadixForm(t, pos, refusal);

  // Plain digits, at most 15 of them (exact as a double), then the end of the
  // string or, after any blanks, a character that cannot continue the
  // number. Anything else takes the general path.
  const std::size_t first = pos;
  std::uint64_t value = 0;
  while (pos < t.size() && pos - first < 15 && isDigit(t[pos])) {
    value = value * 10 + static_cast<std::uint64_t>(digitValue(t[pos]));
    ++pos;
  }
  if (pos != first) {
    std::size_t next = pos;
    while (next < t.size() && (t[next] == ' ' || t[next] == '\t')) ++next;
    if (next == t.size()) return static_cast<double>(value);
    char c = t[next];
    if (!isDigit(c) && c != '.' && !isExponentLetter(c) && !isTypeSuffix(c) &&
        !isIgnoredInNumber(c)) {
      return static_cast<double>(value);
    }
  }
  return readDecimalForm(t, first, refusal);
}

double readOrFail(double (*read)(std::string_view, Refusal&), std::string_view t,
                  const Where& where) {
  Refusal refusal;
  const double value = read(t, refusal);
  if (refusal) failRun(*refusal, where);
  return value;
}

}  // namespace

double numberFromTextByGeneralRules(std::string_view t, const Where& where) {
  return readOrFail(readByGeneralRules, t, where);
}

double numberFromText(std::string_view t, const Where& where) {
  return readOrFail(readWithFastPath, t, where);
}

NumberReading readNumber(std::string_view t) {
  NumberReading reading;
  reading.value = readWithFastPath(t, reading.refusal);
  return reading;
}

}  // namespace quorvex
