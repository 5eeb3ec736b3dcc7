// Text forms of 4-byte and 8-byte reals.
#include "text/number_text.hpp"

#include <cstdio>

namespace quorvex {

// Placeholders until the exact forms land: right for whole numbers only.
Text singleText(float x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, x < 0 ? "%.0f" : " %.0f", double{x});
  return buffer;
}

Text doubleText(double x) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, x < 0 ? "%.0f" : " %.0f", x);
  return buffer;
}

}  // namespace quorvex
