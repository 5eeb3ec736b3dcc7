// Gathers the report of a ranked table, and reads the calendar date of a
// dated line.
#include "bulletin/area_report.hpp"

#include "scan/day_number.hpp"

namespace quorvex {
namespace {

// Reads s[at] and s[at + 1] without a bounds check, so the caller must have checked the length
// first. On failure value keeps what it held.
bool twoDigits(std::string_view s, std::size_t at, int& value) {
  const char tens = s[at];
  const char ones = s[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  value = (tens - '0') * 10 + (ones - '0');
  return true;
}

}  // namespace

// The characters at 2 and 5 are not looked at, so 04/07/93 reads the same as 04-07-93. A blank
// inside a part fails in twoDigits.
std::optional<CalendarDate> dateOfLineText(std::string_view dateText, int todayYear) {
  constexpr std::size_t dateTextLength = 8;
  if (dateText.size() != dateTextLength) return std::nullopt;
  int month = 0;
  int day = 0;
  int year = 0;
  if (!twoDigits(dateText, 0, month) || !twoDigits(dateText, 3, day) ||
      !twoDigits(dateText, 6, year)) {
    return std::nullopt;
  }
  const CalendarDate date{nearestYearOf(year, todayYear), month, day};
  // Day numbers run on past the end of a month (02-30 gets the number of
  // 03-02), so the day is checked against the month's length.
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  // The month's length is the distance between its first day and that of the next month, which for
  // December is January of the following year. For 02-29-25 the distance is 28, so day 29 is
  // refused.
  const int nextMonth = month == 12 ? 1 : month + 1;
  const int nextMonthsYear = month == 12 ? date.year + 1 : date.year;
  if (day > dayNumber(nextMonthsYear, nextMonth, 1) - dayNumber(date.year, month, 1)) {
    return std::nullopt;
  }
  return date;
}

// The slot number becomes the rank, so the table must already be sorted for rank 1 to be the
// largest sum, and scale must come from this same table.
AreaReport reportAreas(const ScanState& state, const AreaTable& table, const BarScale& scale,
                       Single windowDays, const LocalTime& generated, std::int64_t warnings) {
  AreaReport report;
  report.firstDateText = state.startText;
  report.lastDateText = state.endText;
  report.firstDate = dateOfLineText(state.startText, generated.date.year);
  report.lastDate = dateOfLineText(state.endText, generated.date.year);
  report.dayCount = state.dayCount;
  report.windowDays = windowDays;
  report.exportTotal = scale.exportTotal;
  report.generated = generated;
  report.warnings = warnings;
  report.hasFigures = table.recordsFigures;
  if (report.hasFigures) report.figureTotals = figureTotals(table);
  const int used = table.usedSlots();
  report.areas.reserve(static_cast<std::size_t>(used));
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    ReportedArea area;
    area.rank = slot;
    area.name = areaIdentity(record);
    // The first and the last day both count: with dayCount 7, firstDay 1 gives 7 days and firstDay
    // 7 gives 1.
    area.daysActive = double{state.dayCount} + 1 - record.firstDay;
    area.sent = record.sent;
    area.percent = sharePercent(record.sent, scale);
    area.barCells = barCells(record.sent, scale);
    area.removed = record.lastDay < double{state.dayCount};
    area.field = fieldText(record.name);
    area.figures = record.figures;
    report.areas.push_back(area);
    // An unused area stands in both lists, with the same rank. A negative sum does not count as
    // unused.
    if (record.sent == 0) report.unused.push_back(area);
  }
  return report;
}

}  // namespace quorvex
