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

// How the log is read: the common lines in blocks straight from the file's
// buffer with every other line read and handled one at a time, or every
// line one at a time (the exact path, which the block path is held to).
// Both leave the same of everything. plainBlocks: the block path on the
// plain tier of its byte scans, as on a processor without AVX2.
enum class ScanPath : std::uint8_t { blocks, exact, plainBlocks };

// Scans the log at logPath (opened and closed here) over a window of days,
// filling the state and the table; what it passes over goes to warnings.
void scanLog(const ConfiguredPath& logPath, Single days, ScanState& state, AreaTable& table,
             FileTable& files, Console& console, Warnings& warnings,
             ScanPath path = ScanPath::blocks);

}  // namespace quorvex
