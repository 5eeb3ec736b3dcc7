// The program's two kinds of real. Counts, positions, flags, slot indexes,
// date keys and the window of days are whole numbers held in 4-byte reals
// (Single, exact up to 2^24); the per-area sums and day marks are 8-byte
// reals (plain double). Arithmetic rounds to nearest, ties to even, and
// comparisons are exact, as the hardware does for float and double.
//
// A number parsed from a string is an 8-byte real. Storing one beyond the
// 4-byte range into a Single is an overflow, as for every arithmetic
// result that does not fit: it never becomes an infinity.
#pragma once

#include <cmath>
#include <limits>

#include "basic/failure.hpp"

namespace quorvex {

using Single = float;
static_assert(sizeof(Single) == 4 && std::numeric_limits<Single>::is_iec559);

// The largest magnitude that still rounds to a finite 4-byte real: halfway
// between the largest one and 2^128 rounds up, so it is excluded.
inline constexpr double singleRoundsToInfinity = 0x1.ffffffp+127;

// Whether a real stored into a Single stays finite.
inline bool fitsSingle(double value) {
  return std::fabs(value) < singleRoundsToInfinity;
}
inline Single singleFromReal(double value, const Where& where = Where::current()) {
  if (!fitsSingle(value)) failRun(FailureCode::overflow, where);
  return static_cast<Single>(value);
}

}  // namespace quorvex
