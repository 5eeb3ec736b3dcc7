// The history report is made as an area table that the run's own steps
// rank, scale and report, so that the history bulletins are the bulletins
// of that table.
#include "bulletin/history_report.hpp"

#include <algorithm>

#include "bulletin/area_sort.hpp"
#include "bulletin/bar_scale.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "scan/day_number.hpp"

namespace quorvex {

// The pointers lead into history.areas, so they hold only while that vector lives and is not
// changed. Areas with equal totals are ordered by name, which keeps the result independent of the
// store's order.
std::vector<const AreaHistory*> areasByAllTime(const HistoryFigures& history) {
  std::vector<const AreaHistory*> areas;
  areas.reserve(history.areas.size());
  for (const AreaHistory& area : history.areas) areas.push_back(&area);
  std::stable_sort(areas.begin(), areas.end(), [](const AreaHistory* a, const AreaHistory* b) {
    if (a->allTime != b->allTime) return a->allTime > b->allTime;
    return a->area < b->area;
  });
  return areas;
}

std::unique_ptr<HistoryBulletinReport> historyBulletinReport(const HistoryFigures& history,
                                                             const AreaReport& run) {
  auto made = std::make_unique<HistoryBulletinReport>();
  AreaTable& table = made->table;
  ScanState& state = made->state;
  // The table's day marks count days from the period's first, 1 for it.
  std::int32_t firstDay = 0;
  std::int32_t lastDay = 0;
  if (history.span) {
    firstDay = history.span->firstDay;
    lastDay = history.span->lastDay;
    state.startText = lineDateTextOf(firstDay);
    state.endText = lineDateTextOf(lastDay);
    // Both ends count: a first day 99 days before the last gives a period of 100 days.
    state.dayCount = static_cast<Single>(lastDay - firstDay + 1);
  }
  int slot = 0;
  for (const AreaHistory* area : areasByAllTime(history)) {
    if (!area->firstDay || !area->lastDay) continue;  // never exported
    // The table has a fixed number of slots, counted from 1. As the areas come in all-time order,
    // those left out when it is full are the ones with the fewest messages.
    if (slot == areaSlots) break;
    AreaRecord& record = table.slot(++slot);
    storeField(record.name, area->area);
    // The record's name field has a fixed width, so a longer name is also kept whole beside it.
    if (area->area.size() > areaNameWidth) record.longName = area->area;
    record.sent = static_cast<double>(area->allTime);
    // Turns a day number into the table's day mark. In a period of 100 days, an area first
    // exported 9 days before the last day gets 101 - 10 = 91, and days 91 to 100 make its 10
    // active days.
    record.firstDay = double{state.dayCount} + 1 - (lastDay - *area->firstDay + 1);
    // The last-day mark does not give the real last export. It is the period's last day for an
    // area in service and one day less for a quiet one, which is enough for the report to show
    // that area as removed.
    const bool quiet = *area->lastDay <= lastDay - historyQuietDays;
    record.lastDay = double{state.dayCount} - (quiet ? 1 : 0);
  }
  state.areaCount = static_cast<Single>(slot);
  sortAreas(table, 1, slot, [] {});
  const BarScale scale = findBarScale(table);
  made->report = reportAreas(state, table, scale, static_cast<Single>(state.dayCount),
                             run.generated, run.warnings);
  return made;
}

namespace {

// Both bulletins share this path and differ in the writer passed in. A job without a history gets
// empty figures, so a bulletin without areas is still written. The built report is held here until
// the writer has returned.
void writeFromHistory(const ConfiguredPath& path, const OutputJob& job, OutputWriter writer) {
  const HistoryFigures none;
  const std::unique_ptr<HistoryBulletinReport> history =
      historyBulletinReport(job.history != nullptr ? *job.history : none, job.report);
  writer(path, OutputJob{history->report, job.choices, job.files, job.console, job.history});
}

}  // namespace

void writeHistoryBulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeFromHistory(path, job, writePlainBulletin);
}

void writeHistoryAnsi(const ConfiguredPath& path, const OutputJob& job) {
  writeFromHistory(path, job, writeAnsiBulletin);
}

}  // namespace quorvex
