// The control codes of the console: the bytes that the screen acts on
// instead of showing them. Private to the screen's two outputs.
#pragma once

#include <array>
#include <cstdint>

namespace quorvex {

constexpr std::uint8_t bellCode = 7;
constexpr std::uint8_t tabCode = 9;
constexpr std::uint8_t lineFeedCode = 10;
constexpr std::uint8_t homeCode = 11;
constexpr std::uint8_t formFeedCode = 12;
constexpr std::uint8_t returnCode = 13;
constexpr std::uint8_t rightCode = 28;
constexpr std::uint8_t leftCode = 29;
constexpr std::uint8_t upCode = 30;
constexpr std::uint8_t downCode = 31;

// Every one is below 32, so that a search for bytes below 32 finds them all.
inline constexpr std::array<bool, 256> controlCodes = [] {
  std::array<bool, 256> table{};
  for (std::uint8_t code : {bellCode, tabCode, lineFeedCode, homeCode, formFeedCode, returnCode,
                            rightCode, leftCode, upCode, downCode})
    table[code] = true;
  return table;
}();
static_assert([] {
  for (int code = 32; code < 256; ++code) {
    if (controlCodes[static_cast<std::size_t>(code)]) return false;
  }
  return true;
}());

inline std::uint8_t codeOf(char c) {
  return static_cast<std::uint8_t>(c);
}

}  // namespace quorvex
