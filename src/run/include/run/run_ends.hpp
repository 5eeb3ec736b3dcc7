// The two ends of a run. The failure report prints the report line of a
// RunFailure, drops the output being replaced (its old file stays), closes
// every other file with what was written to it, shows the closing line on
// an interactive console and returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "basic/failure.hpp"
#include "disk/line_files.hpp"
#include "screen/console.hpp"

namespace quorvex {

inline constexpr std::string_view moduleName = "QUORVEX ";

// "<message> in module QUORVEX  at address XXXX:XXXX"
std::string reportLineText(const RunFailure& failure);

// Reports the failure and ends the run; returns the exit status. The
// failures of closing the files after it are reported too, and kept in
// closingFailures when it is given.
int reportFailure(const RunFailure& failure, Console& console, FileTable& files,
                  std::vector<RunFailure>* closingFailures = nullptr);

// The normal end: closes all files; returns the exit status (0).
int endRun(FileTable& files);

}  // namespace quorvex
