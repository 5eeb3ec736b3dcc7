// The area ordering.
#include "bulletin/area_sort.hpp"

namespace quorvex {

void sortAreas(AreaTable&, int, int, Console& console) {
  console.printText(".", PrintEnding::noLineEnd);  // placeholder until the sort lands
}

}  // namespace quorvex
