// Storing a number read from a text (an 8-byte real) into one of the scan's
// 4-byte reals: date keys and message counts. A value beyond the 4-byte
// range is an overflow, as for every arithmetic result that does not fit;
// it never becomes an infinity.
#pragma once

#include <cmath>

#include "text/failure.hpp"

namespace quorvex {

// The largest magnitude that still rounds to a finite 4-byte real: halfway
// between the largest one and 2^128 rounds up, so it is excluded.
inline constexpr double singleRoundsToInfinity = 0x1.ffffffp+127;

inline float singleFromReal(double value, const Where& where = Where::current()) {
  if (std::fabs(value) >= singleRoundsToInfinity) failRun(FailureCode::overflow, where);
  return static_cast<float>(value);
}

}  // namespace quorvex
