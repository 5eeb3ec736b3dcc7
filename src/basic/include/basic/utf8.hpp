// UTF-8: encoding a character, decoding one character from bytes that may
// end in its middle (keys arrive one read at a time), and checking that a
// whole string is well-formed UTF-8 (shortest forms only, no surrogates,
// nothing past U+10FFFF).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

inline constexpr char32_t lastCharacter = 0x10FFFF;

// The UTF-8 encoding of a character. A surrogate or a value past U+10FFFF,
// which UTF-8 cannot encode, is encoded as U+FFFD instead.
struct Utf8Form {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};
constexpr Utf8Form utf8FormOf(char32_t character) {
  if ((character >= 0xD800 && character < 0xE000) || character > lastCharacter) {
    character = 0xFFFD;
  }
  Utf8Form form;
  auto put = [&form](char32_t value) { form.bytes[form.size++] = static_cast<char>(value); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
  return form;
}

// Appends the UTF-8 encoding of the character to out.
inline void appendUtf8(std::string& out, char32_t character) {
  out.append(utf8FormOf(character).view());
}

// The result of decoding one character from the start of bytes.
struct Utf8Reading {
  enum class Result : std::uint8_t {
    character,   // a well-formed character of length bytes
    unfinished,  // the bytes end inside a character that may yet be whole
    broken,      // no character: length bytes to pass over
  };
  Result result = Result::broken;
  char32_t character = 0;
  std::size_t length = 0;
};
// Decodes the character at the start of bytes, which must not be empty.
Utf8Reading readUtf8(std::string_view bytes);

// Whether all of bytes is well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace quorvex
