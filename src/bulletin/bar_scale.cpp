// The bar scale.
#include "bulletin/bar_scale.hpp"

namespace quorvex {

// Placeholders until the bar scale lands.
BarScale findBarScale(const AreaTable&) { return {}; }
std::int64_t barLength(double, const BarScale&) { return 0; }
std::int64_t sharePercent(double, const BarScale&) { return 0; }

}  // namespace quorvex
