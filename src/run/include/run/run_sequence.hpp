// The order of a whole run: configuration, scan, ordering, bulletins; and
// the one way a run is started and ended, used by the program's entry, the
// tests and the whole-run fuzz target.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "basic/failure.hpp"
#include "basic/warnings.hpp"
#include "disk/line_files.hpp"
#include "run/run_options.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"
#include "scan/log_scanner.hpp"
#include "scan/scan_state.hpp"
#include "screen/console.hpp"

namespace quorvex {

// Everything a run leaves behind, for the tests that look at it.
struct RunRecord {
  RunOptions options;  // given by the caller before the run
  Settings settings;
  ConfigLines config;
  ScanState state;
  AreaTable table;
  bool configured = false;                  // the configuration had 9 lines or more
  std::optional<RunFailure> failure;        // the failure reported, if the run failed
  std::vector<RunFailure> closingFailures;  // of files closed after that failure
  Warnings warnings;                        // what the run passed over, for standard error
  // An option that the log cannot serve, which ended the run before any
  // output was replaced; for standard error.
  std::string refusal;
};

// Runs the sequence once up to the normal end, which it includes; returns
// the exit status. A failure leaves as a RunFailure.
int runQuorvex(FileTable& files, Console& console, RunRecord& record);

// Runs the sequence and ends the run either way: a failure (a RunFailure,
// or the host running out of memory) is reported through the failure
// report and kept in the record; the console is finished. Returns the exit
// status.
int runAndReport(FileTable& files, Console& console, RunRecord& record);

}  // namespace quorvex
