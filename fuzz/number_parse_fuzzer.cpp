// Reads a number from arbitrary bytes and checks that the result is a
// finite value that is never a negative zero, or the failure "Type
// mismatch" (a type mark the number does not fit) or "Overflow", and
// nothing else. It also checks that the quick refusal of strings that cannot
// begin a number agrees with the full reading, that a leading blank changes
// nothing, and that appending a byte that cannot continue a number changes
// nothing either. A string that is one plain decimal number of at most 18
// significant digits must give the value strtod() gives, correctly rounded.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "basic/number_reading.hpp"
#include "basic/text_ops.hpp"
#include "fuzz_support.hpp"
#include "number_reading_general.hpp"

namespace {

using quorvex::FailureCode;
using quorvex::RunFailure;

struct Reading {
  double value = 0;
  std::optional<FailureCode> failure;

  bool operator==(const Reading& other) const {
    if (failure != other.failure) return false;
    if (failure) return true;
    // The same real, bit for bit (so also the same sign of a zero).
    return std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(other.value);
  }
};

template <typename Read>
Reading readWith(Read read, std::string_view text) {
  Reading reading;
  try {
    reading.value = read(text);
  } catch (const RunFailure& failure) {
    quorvex::fuzz::expectCode(failure, {FailureCode::typeMismatch, FailureCode::overflow}, text);
    reading.failure = failure.code();
  }
  return reading;
}

Reading quick(std::string_view text) {
  return readWith([](std::string_view t) { return quorvex::numberFromText(t); }, text);
}

Reading full(std::string_view text) {
  return readWith([](std::string_view t) { return quorvex::numberFromTextByGeneralRules(t); },
                  text);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// If the whole string has the plain decimal form [-]digits[.digits][E|D[-]digits]
// with at most 18 significant digits (so none is dropped), a short exponent
// and no more characters than a number may have, returns it rewritten for
// strtod(), which rounds correctly, ties to even. Otherwise returns nothing.
std::optional<std::string> plainDecimal(std::string_view t) {
  // The reader stops after 255 characters.
  if (t.size() > 255) return std::nullopt;
  std::string text;
  std::size_t pos = 0;
  if (pos < t.size() && t[pos] == '-') text += t[pos++];
  int significant = 0;
  int mantissaDigits = 0;
  bool point = false;
  for (; pos < t.size(); ++pos) {
    if (isDigit(t[pos])) {
      if (significant > 0 || t[pos] != '0') ++significant;
      ++mantissaDigits;
    } else if (t[pos] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    text += t[pos];
  }
  if (mantissaDigits == 0 || significant > 18) return std::nullopt;
  if (pos < t.size() && std::string_view("EeDd").find(t[pos]) != std::string_view::npos) {
    text += 'e';
    ++pos;
    if (pos < t.size() && (t[pos] == '-' || t[pos] == '+')) text += t[pos++];
    const std::size_t first = pos;
    while (pos < t.size() && isDigit(t[pos])) text += t[pos++];
    if (pos - first > 4) return std::nullopt;
    if (pos == first) text += '0';
  }
  if (pos != t.size()) return std::nullopt;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvex::fuzz::check;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Reading reading = quick(text);
  if (!reading.failure) {
    check(std::isfinite(reading.value), "a number that is not finite", text);
    check(!(reading.value == 0 && std::signbit(reading.value)), "a negative zero", text);
  }
  check(full(text) == reading, "the quick refusal disagrees with the full reading", text);

  if (const std::optional<std::string> plain = plainDecimal(text)) {
    const double library = std::strtod(plain->c_str(), nullptr);
    if (std::isinf(library)) {
      check(reading.failure == FailureCode::overflow, "no overflow beyond the largest real", text);
    } else {
      check(!reading.failure && reading.value == library, "a decimal number read wrongly", text);
    }
  }

  const std::string blankFirst = " " + std::string(text);
  check(quick(blankFirst) == reading, "a leading blank changes the number", text);

  // 'X' neither continues a number nor is a type mark or passed over.
  const std::string letterAfter = std::string(text) + "X";
  check(quick(letterAfter) == reading, "a letter after the string changes the number", text);
  return 0;
}
