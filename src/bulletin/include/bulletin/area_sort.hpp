// Ranks the area slots by their export sums, largest first, with the
// partition sort whose exact steps fix the order of equal sums. Each range
// started is reported (the run shows a dot for it).
#pragma once

#include <functional>

#include "scan/area_table.hpp"

namespace quorvex {

void sortAreas(AreaTable& table, int lo, int hi, const std::function<void()>& rangeStarted);

}  // namespace quorvex
