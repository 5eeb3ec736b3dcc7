// The text forms of numbers: a sign position (blank or "-") and a body of
// digits without trailing zeros, in fixed or exponent form. 4-byte reals show
// at most 7 significant digits ("E" exponent), 8-byte reals 16 ("D"
// exponent); the exact binary value is rounded half up, never ties to even.
#pragma once

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"

namespace quorvex {

Text singleText(Single x);
Text doubleText(double x);

}  // namespace quorvex
