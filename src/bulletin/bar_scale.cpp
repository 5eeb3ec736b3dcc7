// The bar scale, and the exact integer parts of the rows' quotients.
#include "bulletin/bar_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basic/single_real.hpp"

namespace quorvex {

namespace {

// 100 x an 8-byte real must be exact in long double.
static_assert(std::numeric_limits<long double>::digits >= 64);

// The exact floor of n / d for d > 0 and n >= 0. The long double quotient
// is rounded once, so its floor may be off by one near an integer; the
// remainder corrects it, and is exact through the fused multiply-add while
// n has no more than 58 significant bits and d no more than 48.
long double floorOfNonNegativeRatio(long double n, long double d) {
  long double q = std::floor(n / d);
  if (q < 0x1p62L) {
    const long double remainder = std::fma(-q, d, n);
    if (remainder < 0) {
      q -= 1;
    } else if (remainder >= d) {
      q += 1;
    }
  }
  return q;
}

// The floor of 100 x a / d for d != 0.
double wholePartOfHundredTimes(double a, long double d) {
  long double n = 100.0L * static_cast<long double>(a);  // exact: 53 + 7 bits
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (n >= 0) return static_cast<double>(floorOfNonNegativeRatio(n, d));
  // Rounding a negative quotient down is rounding its magnitude up.
  const long double magnitude = floorOfNonNegativeRatio(-n, d);
  const bool exact = std::fma(-magnitude, d, -n) == 0;
  return static_cast<double>(-(magnitude + (exact ? 0 : 1)));
}

}  // namespace

BarScale findBarScale(const AreaTable& table, const Where& where) {
  BarScale scale;
  const int used = table.usedSlots();
  for (int slot = 1; slot <= used; ++slot) {
    scale.exportTotal =
        singleFromReal(static_cast<double>(scale.exportTotal) + table.slot(slot).sent, where);
  }
  if (scale.exportTotal == 0) return scale;
  const long double fiftyOneTotals = 51.0L * scale.exportTotal;  // exact: 24 + 6 bits
  for (int slot = 1; slot <= used; ++slot) {
    const double sent = table.slot(slot).sent;
    const bool positiveShare = (sent > 0) == (scale.exportTotal > 0) && sent != 0;
    if (!positiveShare) continue;
    scale.barScale = std::max(scale.barScale, wholePartOfHundredTimes(sent, fiftyOneTotals) + 1);
  }
  return scale;
}

double barLength(double sent, const BarScale& scale) {
  if (scale.exportTotal == 0) return 0;
  const long double base =
      static_cast<long double>(scale.exportTotal) * static_cast<long double>(scale.barScale);
  return wholePartOfHundredTimes(sent, base);
}

int barCells(double sent, const BarScale& scale) {
  return static_cast<int>(std::clamp(barLength(sent, scale), 0.0, double{maxBarCells}));
}

double sharePercent(double sent, const BarScale& scale) {
  if (scale.exportTotal == 0) return 0;
  return wholePartOfHundredTimes(sent, static_cast<long double>(scale.exportTotal));
}

}  // namespace quorvex
