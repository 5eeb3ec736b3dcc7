// The order of a whole run: configuration, scan, ordering, bulletins.
#pragma once

#include "console/console.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"
#include "text/line_files.hpp"

namespace quorvex {

// Everything a run leaves behind, for the tests that look at it.
struct RunRecord {
  Settings settings;
  ConfigLines config;
  ScanState state;
  AreaTable table;
  bool configured = false;  // the configuration had 9 lines or more
};

// Runs the sequence once up to the normal end, which it includes; returns
// the exit status. A failure leaves as a RunFailure.
int runQuorvex(FileTable& files, Console& console, RunRecord& record);

}  // namespace quorvex
