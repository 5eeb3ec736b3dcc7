// The lines a run writes to standard error, in the form of Linux tools:
// each failure with the file it concerns as the configuration wrote it, the
// configuration line, the file on the host and the host's own reason; then
// the warnings. A run with nothing to report gives the empty string.
#pragma once

#include <string>

#include "basic/failure.hpp"
#include "run/run_sequence.hpp"

namespace quorvex {

// "quorvex: MAIL.LOG (QUORVEX.CFG line 6, /bbs/MAIL.LOG): File not found
// (No such file or directory)", ended by a line feed; the parts that the
// failure does not know are left out.
std::string failureDiagnostic(const RunFailure& failure);

// Every failure of the run (the one reported, then those of closing the
// files after it) and every warning, each line ended by a line feed.
std::string diagnosticsText(const RunRecord& record);

}  // namespace quorvex
