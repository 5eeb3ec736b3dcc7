// The ranking of the areas: a recursive partition sort of slots lo..hi by
// their export sums, largest first. Its steps must stay exactly as they are
// (the middle slot's sum copied as the pivot before any swap, strict
// comparisons while scanning, a slot swapped even with itself, the left
// range sorted before the right one), because the order of equal sums that
// they produce is printed in the bulletins.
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
  // Every range recursed into is smaller than this one, so the depth stays
  // below the table's 1000 slots.
  if (lo < j) sortAreas(table, lo, j, rangeStarted);
  if (i < hi) sortAreas(table, i, hi, rangeStarted);
}

}  // namespace quorvex
