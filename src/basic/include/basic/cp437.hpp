// Code page 437, the PC's character set, as Unicode and UTF-8: the glyph
// table that the screen painter draws (every one of the 256 codes, the
// control codes 1 to 31 and 127 included, has a visible character, so no
// byte of a log line ever reaches a terminal as a control), and the
// conversion of code page 437 text to UTF-8 that the UTF-8 bulletin, the
// page and the JSON file use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// The Unicode character shown for a code (code 0 shows as a blank).
char32_t cp437Character(std::uint8_t code);

// The same as UTF-8 bytes.
std::string_view cp437Glyph(std::uint8_t code);

// The code whose glyph is that Unicode character, for keys typed on a UTF-8
// terminal; none when code page 437 has no such glyph.
std::optional<std::uint8_t> cp437CodeOf(char32_t character);

// The bytes appended to out with each byte of 128 or more written as the
// UTF-8 form of its code page 437 character; the bytes below 128, control
// bytes included, stay as they are.
void appendUtf8OfCp437(std::string& out, std::string_view bytes);

}  // namespace quorvex
