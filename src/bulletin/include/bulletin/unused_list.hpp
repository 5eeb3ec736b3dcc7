// The list of areas that exported nothing in the window, NOTUSED.LST: one
// line per used slot whose sum is exactly 0, with the configured window and
// the date of the moment the line is written.
#pragma once

#include <string_view>

#include "basic/single_real.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "screen/console.hpp"

namespace quorvex {

void writeUnusedList(const ConfiguredPath& path, Single days, const AreaTable& table,
                     FileTable& files, Console& console);

}  // namespace quorvex
