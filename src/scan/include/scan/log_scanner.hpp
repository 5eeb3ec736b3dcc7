// The log scan: reads the activity log once, finds the first dated line
// inside the window of days, counts the dates from there, shows the status
// header and the echoed lines, tallies the export lines and stops early on Q.
#pragma once

#include "basic/warnings.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_state.hpp"
#include "screen/console.hpp"

namespace quorvex {

// Scans the log at logPath (opened and closed here) over a window of days,
// filling the state and the table; what it passes over goes to warnings.
// The tier it reads on is the best one of the processor (scan_tier.hpp).
void scanLog(const ConfiguredPath& logPath, Single days, ScanState& state, AreaTable& table,
             FileTable& files, Console& console, Warnings& warnings);

}  // namespace quorvex
