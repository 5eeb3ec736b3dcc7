// String operations other than reading numbers (number_reading.cpp). The
// byte scans behind upper-casing are in byte_scan.hpp; the substring search
// is the standard one, which a hand-written SSE2 search did not beat.
#include "basic/text_ops.hpp"

#include <cmath>

namespace quorvex {

void upperCaseInto(std::string_view t, Text& out) {
  // resize fills only what the string grows by; every byte is written below.
  out.resize(t.size());
  upperCaseBytes(t.data(), t.size(), out.data());
}

Text upperCase(std::string_view t) {
  Text out;
  upperCaseInto(t, out);
  return out;
}

void appendVisible(Text& out, std::string_view t, ControlBytes controls) {
  const std::size_t start = out.size();
  out.append(t);
  for (std::size_t i = start; i < out.size(); ++i) {
    if (isControlByte(out[i], controls)) out[i] = '?';
  }
}

Text visibleText(std::string_view t, ControlBytes controls) {
  Text out;
  appendVisible(out, t, controls);
  return out;
}

int findText(std::string_view t, std::string_view pattern) {
  if (t.empty()) return 0;
  const std::size_t pos = t.find(pattern);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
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
  // Counts come from 16-bit integers; a larger one cannot make a string.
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
