// Operations on strings (Text): byte strings of at most 32767 characters,
// with positions counted from 1. Only the blank is trimmed and only a-z/A-Z
// have case. Slicing and trimming return views into their argument (no
// copy); the operations that build a new string return a Text. Failures end the run
// (failure.hpp) with the call site of the operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "basic/byte_scan.hpp"  // upperLetter: the letter a-z made upper case
#include "basic/failure.hpp"

namespace quorvex {

using Text = std::string;

inline constexpr int maxTextLength = 32767;

// Inline, because the log scan calls these for every line, mostly on short
// strings.
inline bool textEquals(std::string_view a, std::string_view b) {
  return a == b;
}
inline std::string_view trimLeft(std::string_view t) {
  std::size_t first = 0;
  while (first < t.size() && t[first] == ' ') ++first;
  return t.substr(first);
}
inline std::string_view trimRight(std::string_view t) {
  std::size_t length = t.size();
  while (length > 0 && t[length - 1] == ' ') --length;
  return t.substr(0, length);
}
inline std::string_view trimBoth(std::string_view t) {
  return trimLeft(trimRight(t));
}
Text upperCase(std::string_view t);
// upperCase into a buffer that the caller keeps, so that a loop over lines
// allocates no new string per line. t must not lie in out.
void upperCaseInto(std::string_view t, Text& out);
int findText(std::string_view t, std::string_view pattern);
std::string_view leftPart(std::string_view t, int count, const Where& where = Where::current());
std::string_view rightPart(std::string_view t, int count, const Where& where = Where::current());
std::string_view midPart(std::string_view t, int start, int count,
                         const Where& where = Where::current());
Text repeatChar(int count, std::string_view c, const Where& where = Where::current());
Text charText(int code, const Where& where = Where::current());
int textLength(std::string_view t);

// The bytes that act on a terminal instead of showing: those below 32 and
// 127 (what the files callers read and standard error must not carry), and
// for a terminal that gets the redirected stream also the C1 controls 128
// to 159, raw on an 8-bit terminal or the second byte of their UTF-8 form.
enum class ControlBytes : std::uint8_t { belowSpaceAndDelete, withC1 };

inline bool isControlByte(char c, ControlBytes controls = ControlBytes::belowSpaceAndDelete) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127 ||
         (controls == ControlBytes::withC1 && code >= 128 && code < 160);
}

// The control bytes that standard error shows as '?': the C1 controls
// (128 to 159) too, which a terminal acts on as on the bytes below 32.
inline constexpr ControlBytes standardErrorControls = ControlBytes::withC1;

// Appends t to out with each control byte written as '?', so that a name,
// a path or a line from outside never reaches a terminal as a control.
void appendVisible(Text& out, std::string_view t,
                   ControlBytes controls = ControlBytes::belowSpaceAndDelete);
Text visibleText(std::string_view t, ControlBytes controls = ControlBytes::belowSpaceAndDelete);

// A fixed-width string field of a record. Until the first store it holds
// Width characters of code 0 (a record starts zero-filled); storeField
// stores a string, cut to Width or padded with blanks.
template <std::size_t Width>
struct FixedField {
  std::array<char, Width> bytes{};
};

template <std::size_t Width>
std::string_view fieldText(const FixedField<Width>& field) {
  return std::string_view(field.bytes.data(), Width);
}

template <std::size_t Width>
void storeField(FixedField<Width>& field, std::string_view t) {
  field.bytes.fill(' ');
  t.copy(field.bytes.data(), Width);
}

template <typename Record>
void swapRecords(Record& a, Record& b) {
  std::swap(a, b);
}

// Rounds to the nearest integer, ties to even; fails with "Overflow" outside
// 16 bits.
std::int16_t roundToInt16(double x, const Where& where = Where::current());

}  // namespace quorvex
