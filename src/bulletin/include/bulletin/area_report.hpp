// The report of a run that every output is written from, gathered once
// from the ranked table: the period with its dates as the log has them and
// as calendar dates, the window and the total, every area in bulletin order
// with its figures, then the areas that exported nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "basic/calendar_date.hpp"
#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "bulletin/bar_scale.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_state.hpp"

namespace quorvex {

struct ReportedArea {
  int rank = 0;           // its place in the bulletin order, from 1
  std::string_view name;  // the whole name, the tally's key (code page 437)
  double daysActive = 0;
  double sent = 0;
  double percent = 0;    // the whole part of the exact share, as the rows print it
  int barCells = 0;      // as the bulletins draw them, 0 to 50
  bool removed = false;  // its last export line is older than the last dated line
  // The stored 8-character field, blanks included, that the plain and ANSI
  // bulletins and the unused-area list show.
  std::string_view field;
  AreaFigures figures{};  // where the report has figures
};

struct AreaReport {
  // The first characters of the dated line that opened the window and of
  // the last dated line, as the log has them, and their calendar dates where
  // they read as one (the century placed nearest to the run's date).
  std::string_view firstDateText;
  std::string_view lastDateText;
  std::optional<CalendarDate> firstDate;
  std::optional<CalendarDate> lastDate;
  Single dayCount = 0;
  Single windowDays = 0;
  Single exportTotal = 0;
  std::vector<ReportedArea> areas;   // every used slot, in order
  std::vector<ReportedArea> unused;  // those that exported exactly 0, in order
  LocalTime generated;               // the run's time
  std::int64_t warnings = 0;
  // The log records imports and duplicates beside the exports (another
  // tosser's log): each area's figures and the totals of every area,
  // those that are no area of the bulletins included.
  bool hasFigures = false;
  AreaFigures figureTotals{};
};

// Gathers the report of a ranked table; its string views point into the
// state and the table.
AreaReport reportAreas(const ScanState& state, const AreaTable& table, const BarScale& scale,
                       Single windowDays, const LocalTime& generated, std::int64_t warnings);

// The date of a dated line's first characters "MM-DD-YY": two digits in
// each piece, a month and a day that exist, the year in the century nearest
// to today's year. None for any other string.
std::optional<CalendarDate> dateOfLineText(std::string_view dateText, int todayYear);

}  // namespace quorvex
