// What the outputs show of the history store: its areas ranked by their
// all-time messages for the page and the JSON file, and the report that the
// history bulletins are written from, so that they have the layout of the
// other bulletins (bulletin_writer.hpp) and rank by all-time messages.
#pragma once

#include <memory>
#include <vector>

#include "bulletin/area_report.hpp"
#include "bulletin/output_job.hpp"
#include "history/history_store.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_state.hpp"

namespace quorvex {

// The store's areas, most all-time messages first, equal ones in the byte
// order of their names.
std::vector<const AreaHistory*> areasByAllTime(const HistoryFigures& history);

// An area of the store shows as removed from service in the history
// bulletins when it exported nothing in this many days up to the store's
// last day.
inline constexpr int historyQuietDays = 365;

// The report of the history bulletins with the table and the state that
// its string views point into.
struct HistoryBulletinReport {
  AreaTable table;
  ScanState state;
  AreaReport report;
};

// The areas of the store that have exports, at most the 1000 with the most
// all-time messages, ranked by them as the bulletins rank an area table.
// The period is the store's first and last day and its days the calendar
// days from one to the other; an area's days run from its first day with
// exports. The run's time and warnings are those of `run`.
std::unique_ptr<HistoryBulletinReport> historyBulletinReport(const HistoryFigures& history,
                                                             const AreaReport& run);

// The plain and the ANSI bulletin of the history report, with the choices
// of the run's bulletins. A job without history figures writes them from
// an empty store.
void writeHistoryBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeHistoryAnsi(const ConfiguredPath& path, const OutputJob& job);

}  // namespace quorvex
