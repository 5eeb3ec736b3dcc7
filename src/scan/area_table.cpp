// The area table and the tally of export lines.
#include "scan/area_table.hpp"

#include "run/settings.hpp"

namespace quorvex {

int AreaTable::usedSlots() const {
  int used = 0;
  while (used < areaSlots && slot(used + 1).name.bytes[0] != 0) ++used;
  return used;
}

void tallyExportLine(std::string_view, int, AreaTable&, ScanState&, const Where&) {
  // placeholder until the tally lands
}

}  // namespace quorvex
