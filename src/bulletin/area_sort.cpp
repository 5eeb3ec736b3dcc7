// The area ordering: a recursive partition sort of slots lo..hi by their
// export sums, largest first. Its steps are kept exactly (the middle slot's
// sum copied as pivot before any exchange, strict scans, an exchange also of
// a slot with itself, the left range before the right one), because the
// order of equal sums that they give is printed in the bulletins.
#include "bulletin/area_sort.hpp"

namespace quorvex {

void sortAreas(AreaTable& table, int lo, int hi, const std::function<void()>& rangeStarted) {
  rangeStarted();
  int i = lo;
  int j = hi;
  if (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const double pivot = table.slot(mid).sent;
    do {
      while (table.slot(i).sent > pivot) ++i;
      while (table.slot(j).sent < pivot) --j;
      if (i <= j) {
        swapRecords(table.slot(i), table.slot(j));
        ++i;
        --j;
      }
    } while (i <= j);
  }
  // Every range passed on is smaller than this one, so the depth stays
  // below the 1000 slots of the table.
  if (lo < j) sortAreas(table, lo, j, rangeStarted);
  if (i < hi) sortAreas(table, i, hi, rangeStarted);
}

}  // namespace quorvex
