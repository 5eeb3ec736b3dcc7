// The glyphs of code page 437, the PC's character set, as UTF-8: every one of
// the 256 codes, the control codes 1 to 31 and 127 included, has a visible
// character, so no byte of a log line ever reaches a terminal as a control.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex {

// The Unicode character shown for a code (code 0 shows as a blank).
char32_t cp437Character(std::uint8_t code);

// The same as UTF-8 bytes.
std::string_view cp437Glyph(std::uint8_t code);

// The code whose glyph is that Unicode character, for keys typed on a UTF-8
// terminal; none when code page 437 has no such glyph.
std::optional<std::uint8_t> cp437CodeOf(char32_t character);

}  // namespace quorvex
