// Ranks the area slots by their export sums, largest first, with the
// partition sort whose exact steps fix the order of equal sums. One dot on
// the console per range started.
#pragma once

#include "console/console.hpp"
#include "scan/area_table.hpp"

namespace quorvex {

void sortAreas(AreaTable& table, int lo, int hi, Console& console);

}  // namespace quorvex
