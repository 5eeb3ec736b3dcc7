// The log scan: reads the activity log once, finds the first dated line
// inside the window of days, counts the dates from there, shows the status
// header and the echoed lines, tallies the export lines and stops early on Q.
#pragma once

#include <vector>

#include "basic/warnings.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "scan/day_counts.hpp"
#include "scan/log_copies.hpp"
#include "scan/log_format.hpp"
#include "scan/scan_state.hpp"
#include "scan/scan_tier.hpp"
#include "screen/console.hpp"

namespace quorvex {

// Scans the files of the log (log_copies.hpp: oldest first, each opened
// and closed here) as one log over a window of days, filling the state and
// the table; what it passes over goes to warnings. The lines are read as
// the format reads them (log_format.hpp); their areas' counts lines add
// the figure counted. With a day counter, every dated line and counts line
// of the files read, inside the window or not, is counted for its day too,
// and the day being counted is handed over at the end.
void scanLogFiles(const std::vector<LogFile>& logFiles, Single days, ScanState& state,
                  AreaTable& table, FileTable& files, Console& console, Warnings& warnings,
                  LogFormat& format, CountedFigure counted = CountedFigure::exported,
                  DayCounter* dayCounter = nullptr);
// The same for the native log, read on the tier given (scan_tier.hpp), the
// best one of the processor unless the caller names another.
void scanLogFiles(const std::vector<LogFile>& logFiles, Single days, ScanState& state,
                  AreaTable& table, FileTable& files, Console& console, Warnings& warnings,
                  ScanTier tier = bestScanTier(), DayCounter* dayCounter = nullptr);

// Counts the days of files of the log that the scan does not read (older
// copies, for the history alone), oldest first, each opened and closed
// here: every dated line and counts line as the format reads it, and
// nothing else. A damaged copy is left out with the files before it, as
// the scan leaves it out. A file not open is opened by openListedLogFile:
// when it is gone or another file is under its name, everything counted is
// dropped and false is returned, for the files to be listed again.
bool countDaysOfLogFiles(const std::vector<LogFile>& logFiles, FileTable& files, LogFormat& format,
                         DayCounter& counter);

}  // namespace quorvex
