/*
 * Decodes UTF-8 one character at a time from the front of a byte view. readUtf8 keeps no state
 * between calls: it reports how the reading ended and how many bytes that covers, and the caller
 * advances by that length. isValidUtf8 is such a loop and stops at the first reading that is not a
 * whole character.
 */
#include "basic/utf8.hpp"

namespace quorvex {
namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

}  // namespace

// The view must not be empty, because the lead byte is read before any size check.
Utf8Reading readUtf8(std::string_view bytes) {
  using Result = Utf8Reading::Result;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Result::character, lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The lowest and highest second byte each lead byte allows. They rule out
  // overlong forms, surrogates and values past U+10FFFF before the rest of
  // the character is read.
  unsigned char lowest = 0x80;
  unsigned char highest = 0xBF;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0FU;
    // E0 9F BF would spell U+07FF, which fits in two bytes, so the second byte starts at A0.
    if (lead == 0xE0) lowest = 0xA0;
    if (lead == 0xED) highest = 0x9F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    value = lead & 0x07U;
    if (lead == 0xF0) lowest = 0x90;
    if (lead == 0xF4) highest = 0x8F;
  } else {
    return {Result::broken, 0, 1};
  }
  for (std::size_t at = 1; at < length; ++at) {
    // All bytes so far fit, so more input could still complete the character.
    if (at == bytes.size()) return {Result::unfinished, 0, at};
    const auto next = static_cast<unsigned char>(bytes[at]);
    const bool fits = at == 1 ? next >= lowest && next <= highest : isContinuation(next);
    // The length leaves out the byte that did not fit, so a caller can read it again as a lead
    // byte.
    if (!fits) return {Result::broken, 0, at};
    // Each further byte adds six bits: E2 96 88 goes from 2 to 0x96 to 0x2588.
    value = value << 6 | (next & 0x3FU);
  }
  return {Result::character, value, length};
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Reading reading = readUtf8(bytes);
    if (reading.result != Utf8Reading::Result::character) return false;
    bytes.remove_prefix(reading.length);
  }
  return true;
}

}  // namespace quorvex
