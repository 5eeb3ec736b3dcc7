// Ranks the area slots by their export sums, largest first, with a
// partition sort whose exact steps decide the order of equal sums. The
// callback is called for each range the sort starts, and the run prints a
// dot for each.
#pragma once

#include <functional>

#include "scan/area_table.hpp"

namespace quorvex {

void sortAreas(AreaTable& table, int lo, int hi, const std::function<void()>& rangeStarted);

}  // namespace quorvex
