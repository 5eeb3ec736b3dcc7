// The list of areas that exported nothing in the window, NOTUSED.LST.
#pragma once

#include "console/console.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"
#include "text/line_files.hpp"

namespace quorvex {

void writeUnusedList(const Settings& settings, const AreaTable& table, FileTable& files,
                     Console& console);

}  // namespace quorvex
