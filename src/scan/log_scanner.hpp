// The log scan: reads the activity log once, finds the first dated line
// inside the window of days, counts the dates from there, shows the status
// header and the echoed lines, tallies the export lines and stops early on Q.
#pragma once

#include "console/console.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"
#include "text/line_files.hpp"

namespace quorvex {

void scanLog(const Settings& settings, ScanState& state, AreaTable& table, FileTable& files,
             Console& console);

}  // namespace quorvex
