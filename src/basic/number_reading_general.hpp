// Parses a number by the general rules alone, without the fast path of
// numberFromText for a few plain digits, which falls back on it. The parser
// tests and the number fuzz target compare the fast path against it.
#pragma once

#include <string_view>

#include "basic/failure.hpp"

namespace quorvex {

double numberFromTextByGeneralRules(std::string_view t, const Where& where = Where::current());

}  // namespace quorvex
