// Whether bytes are well-formed UTF-8, for the tests of the outputs that
// must be: shortest forms only, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvex::testing {

inline bool isValidUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    if (lead >= 0xC2 && lead < 0xE0) {
      extra = 1;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      extra = 3;
      value = lead & 0x07u;
    } else {
      return false;
    }
    if (at + extra >= bytes.size()) return false;
    for (std::size_t i = 1; i <= extra; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0u) != 0x80u) return false;
      value = value << 6 | (next & 0x3Fu);
    }
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < smallest[extra] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) {
      return false;
    }
    at += extra + 1;
  }
  return true;
}

}  // namespace quorvex::testing
