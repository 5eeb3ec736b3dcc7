// The list of areas that exported nothing in the window, NOTUSED.LST: one
// line per used slot whose sum is exactly 0, with the configured window and
// the date of the moment the line is written.
#pragma once

#include "bulletin/output_job.hpp"

namespace quorvex {

void writeUnusedList(const ConfiguredPath& path, const OutputJob& job);

}  // namespace quorvex
