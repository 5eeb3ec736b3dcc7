// Formats numbers as strings: a sign position (blank or "-") followed by
// digits without trailing zeros, in fixed or exponent form. 4-byte reals
// show at most 7 significant digits (with an "E" exponent), 8-byte reals
// 16 (with a "D" exponent); the exact binary value is rounded half up,
// never half to even.
#pragma once

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"

namespace quorvex {

Text singleText(Single x);
Text doubleText(double x);

}  // namespace quorvex
