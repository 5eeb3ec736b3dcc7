// The reading of a number by its general rules alone, which the shortcut of
// numberFromText for a few plain digits falls back on. The tests of the
// reading and the number fuzz target hold the shortcut to it.
#pragma once

#include <string_view>

#include "basic/failure.hpp"

namespace quorvex {

double numberFromTextByGeneralRules(std::string_view t, const Where& where = Where::current());

}  // namespace quorvex
