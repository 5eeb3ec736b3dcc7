// The run's figures as one JSON object in UTF-8, for scripts (graphs, a
// feed, a sidebar): the format version, the run's time, the window, the
// first and last dates, the day count, the total, every area in bulletin
// order and the unused ones, the number of warnings, and for a run with a
// history store every area's figures over time. The fields are
// listed in the manual page, quorvex(1).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bulletin/area_report.hpp"
#include "bulletin/output_job.hpp"

namespace quorvex {

// Raised when a field is added, renamed or changes its meaning.
inline constexpr int jsonFormatVersion = 2;

// Hands each line of the object, indented, to the sink in turn; with the
// history store's figures when there are any.
void forEachJsonLine(const AreaReport& report, const HistoryFigures* history,
                     const std::function<void(std::string_view)>& sink);
// The same lines as one string, ended by line feeds alone.
std::string jsonReportText(const AreaReport& report, const HistoryFigures* history = nullptr);

// Writes the object to the path, its lines ended as every output's lines
// are.
void writeJsonReport(const ConfiguredPath& path, const OutputJob& job);

}  // namespace quorvex
