// The report behind the page and the JSON file: the calendar dates of the
// period with the century nearest to the run, and the rows with the
// bulletins' figures (exact percentages, bars, removed areas, whole names).
#include "bulletin/area_report.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(AreaReport, DatesOfDatedLinesInTheNearestCentury) {
  const struct {
    const char* dated{};
    int todayYear{};
    std::optional<CalendarDate> date;
  } cases[] = {
      {"04-07-93", 1993, CalendarDate{1993, 4, 7}},
      {"12-31-99", 2000, CalendarDate{1999, 12, 31}},  // not 2099
      {"01-02-00", 1999, CalendarDate{2000, 1, 2}},    // not 1900
      {"06-15-80", 2026, CalendarDate{1980, 6, 15}},
      {"06-15-76", 2026, CalendarDate{1976, 6, 15}},  // 50 years back
      {"06-15-75", 2026, CalendarDate{2075, 6, 15}},  // 49 years ahead
      {"02-29-24", 2026, CalendarDate{2024, 2, 29}},
      {"02-29-25", 2026, std::nullopt},  // no such day
      {"04-31-93", 1993, std::nullopt},
      {"13-01-93", 1993, std::nullopt},
      {"00-10-93", 1993, std::nullopt},
      {"04-00-93", 1993, std::nullopt},
      {"4-7-93  ", 1993, std::nullopt},  // a dated line, but not two digits in each part
      {"04/07/93", 1993, CalendarDate{1993, 4, 7}},
      {"", 1993, std::nullopt},
      {"04-07-9", 1993, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dated);
    EXPECT_EQ(dateOfLineText(c.dated, c.todayYear), c.date);
  }
}

TEST(AreaReport, RowsCarryTheBulletinsFigures) {
  auto table = std::make_unique<AreaTable>();
  ScanState state;
  state.dayCount = 1;
  addToArea("FIDO.LINUX.DEBIAN", 29, *table, state);
  addToArea("OLD", 1, *table, state);
  state.dayCount = 7;
  addToArea("GENERAL", 70, *table, state);
  addToArea("EMPTY", 0, *table, state);
  state.startText = "03-31-93";
  state.endText = "04-07-93";
  const BarScale scale = findBarScale(*table);
  const LocalTime generated{CalendarDate{1993, 4, 7}, 12};
  const AreaReport report = reportAreas(state, *table, scale, 8, generated, 3);

  EXPECT_EQ(report.firstDate, (CalendarDate{1993, 3, 31}));
  EXPECT_EQ(report.lastDate, (CalendarDate{1993, 4, 7}));
  EXPECT_EQ(report.exportTotal, 100);
  EXPECT_EQ(report.windowDays, 8);
  EXPECT_EQ(report.warnings, 3);
  ASSERT_EQ(report.areas.size(), 4U);
  const ReportedArea& longName = report.areas[0];
  EXPECT_EQ(longName.rank, 1);
  EXPECT_EQ(longName.name, "FIDO.LINUX.DEBIAN");  // whole, not its field
  EXPECT_EQ(longName.daysActive, 7);
  EXPECT_EQ(longName.percent, 29);   // exact: 29 of 100, not 28
  EXPECT_EQ(longName.barCells, 14);  // at scale 2 (GENERAL has 70 %)
  EXPECT_TRUE(longName.removed);
  EXPECT_EQ(report.areas[2].name, "GENERAL");
  EXPECT_EQ(report.areas[2].daysActive, 1);
  EXPECT_EQ(report.areas[2].barCells, 35);
  EXPECT_FALSE(report.areas[2].removed);
  ASSERT_EQ(report.unused.size(), 1U);
  EXPECT_EQ(report.unused[0].name, "EMPTY");
}

// The percentage of a row is the whole part of its exact share, as the
// bulletins print it: neither the share itself nor its nearest whole number.
TEST(AreaReport, PercentagesAreTheWholePartOfTheShare) {
  struct Case {
    std::vector<Single> sums;
    std::vector<double> percents;
  };
  const Case cases[] = {
      {{1, 2}, {33, 66}},
      {{1, 1, 1}, {33, 33, 33}},
      {{199, 1}, {99, 0}},
      {{-1, 3}, {-50, 150}},
  };
  for (const Case& c : cases) {
    auto table = std::make_unique<AreaTable>();
    ScanState state;
    state.dayCount = 1;
    for (std::size_t i = 0; i < c.sums.size(); ++i) {
      addToArea("AREA" + std::to_string(i), c.sums[i], *table, state);
    }
    const AreaReport report = reportAreas(state, *table, findBarScale(*table), 7,
                                          LocalTime{CalendarDate{1993, 4, 7}, 12}, 0);
    ASSERT_EQ(report.areas.size(), c.sums.size());
    for (std::size_t i = 0; i < c.sums.size(); ++i) {
      EXPECT_EQ(report.areas[i].percent, c.percents[i]) << "area " << i << " of " << c.sums[0];
    }
  }
}

}  // namespace
}  // namespace quorvex
