// Text operations other than reading numbers (number_parse.cpp).
#include "basic/text_ops.hpp"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex {

void upperCaseInto(std::string_view t, Text& out) {
  // resize fills only what the text grows by; every byte is written below.
  out.resize(t.size());
  const char* from = t.data();
  char* to = out.data();
  const std::size_t size = t.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen at a time: a to z (signed compares leave codes 128 to 255 out)
  // lose the bit 32. The last sixteen may overlap bytes already done; they
  // are taken from the text again and come out the same.
  if (size >= 16) {
    const __m128i beforeA = _mm_set1_epi8('a' - 1);
    const __m128i afterZ = _mm_set1_epi8('z' + 1);
    const __m128i caseBit = _mm_set1_epi8(32);
    auto upper16 = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      const __m128i letters =
          _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                       _mm_sub_epi8(bytes, _mm_and_si128(letters, caseBit)));
    };
    for (; i + 16 <= size; i += 16) upper16(i);
    if (i != size) upper16(size - 16);
    return;
  }
#endif
  for (; i < size; ++i) to[i] = upperLetter(from[i]);
}

Text upperCase(std::string_view t) {
  Text out;
  upperCaseInto(t, out);
  return out;
}

int findText(std::string_view t, std::string_view pattern) {
  if (t.empty()) return 0;
  if (pattern.size() < 2 || pattern.size() > t.size()) {
    const std::size_t pos = t.find(pattern);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
  }
  // Places where the pattern's first two characters stand, then the rest
  // compared there; sixteen places at a time where SSE2 is there.
  const char* const text = t.data();
  const std::size_t lastStart = t.size() - pattern.size();
  // The patterns are short: compared in place, not through a library call.
  auto matchesAt = [&](std::size_t at) {
    for (std::size_t i = 2; i < pattern.size(); ++i) {
      if (text[at + i] != pattern[i]) return false;
    }
    return true;
  };
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(pattern[0]);
  const __m128i second = _mm_set1_epi8(pattern[1]);
  // Sixteen places read 17 bytes; each place found must leave room for the
  // whole pattern.
  for (; at + 16 < t.size() && at <= lastStart; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    while (mask != 0) {
      const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (place > lastStart) return 0;
      if (matchesAt(place)) return static_cast<int>(place) + 1;
      mask &= mask - 1;
    }
  }
#endif
  for (; at <= lastStart; ++at) {
    if (text[at] == pattern[0] && text[at + 1] == pattern[1] && matchesAt(at)) {
      return static_cast<int>(at) + 1;
    }
  }
  return 0;
}

std::string_view leftPart(std::string_view t, int count, const Where& where) {
  if (count < 0) failRun(FailureCode::illegalFunctionCall, where);
  return t.substr(0, static_cast<std::size_t>(count));
}

std::string_view rightPart(std::string_view t, int count, const Where& where) {
  if (count < 0) failRun(FailureCode::illegalFunctionCall, where);
  auto n = static_cast<std::size_t>(count);
  return n >= t.size() ? t : t.substr(t.size() - n);
}

std::string_view midPart(std::string_view t, int start, int count, const Where& where) {
  if (start < 1 || count < 0) failRun(FailureCode::illegalFunctionCall, where);
  auto first = static_cast<std::size_t>(start - 1);
  if (first >= t.size()) return {};
  return t.substr(first, static_cast<std::size_t>(count));
}

Text repeatChar(int count, std::string_view c, const Where& where) {
  // Counts come from 16-bit whole numbers; a wider one cannot make a text.
  if (count < 0 || count > maxTextLength || c.empty()) {
    failRun(FailureCode::illegalFunctionCall, where);
  }
  return Text(static_cast<std::size_t>(count), c.front());
}

Text charText(int code, const Where& where) {
  if (code < 0 || code > 255) failRun(FailureCode::illegalFunctionCall, where);
  return Text(1, static_cast<char>(code));
}

int textLength(std::string_view t) {
  return static_cast<int>(t.size());
}

std::int16_t roundToInt16(double x, const Where& where) {
  double rounded = std::nearbyint(x);  // the default rounding mode: ties to even
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) failRun(FailureCode::overflow, where);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace quorvex
