// The unused-area list.
#include "bulletin/unused_list.hpp"

namespace quorvex {

void writeUnusedList(const Settings&, const AreaTable&, FileTable&, Console&) {
  // placeholder until the list lands
}

}  // namespace quorvex
