// The history bulletins' report: the store's areas with exports ranked by
// all-time messages as the bulletins rank a table, the store's first and
// last day as the period, an area's days from its first export, an area
// quiet for a year removed from service, and the rows the bulletins draw
// from it.
#include "bulletin/history_report.hpp"

#include <gtest/gtest.h>

#include "bulletin/bulletin_writer.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

constexpr std::int32_t today = 2461411;  // 2027-01-05

AreaHistory area(std::string name, std::int64_t allTime, std::optional<std::int32_t> first,
                 std::optional<std::int32_t> last) {
  AreaHistory history;
  history.area = std::move(name);
  history.allTime = allTime;
  history.firstDay = first;
  history.lastDay = last;
  history.last90.assign(dailyCountDays, 0);
  return history;
}

TEST(HistoryReport, TheStoreRankedByAllTimeMessages) {
  HistoryFigures history;
  history.today = today;
  history.span = StoreSpan{today - 99, today};
  history.areas = {area("FIDO.LINUX.DEBIAN", 30, today - 99, today),
                   area("IMPORTS", 0, std::nullopt, std::nullopt),
                   area("QUIET", 10, today - 99, today - 60),
                   area("SYSOP", 60, today - 9, today - 1)};
  AreaReport run;
  run.generated = LocalTime{CalendarDate{2027, 1, 5}, 6, 0, 0, 0};
  run.warnings = 3;
  const auto made = historyBulletinReport(history, run);
  const AreaReport& report = made->report;
  EXPECT_EQ(report.firstDateText, "09-28-26");
  EXPECT_EQ(report.lastDateText, "01-05-27");
  EXPECT_EQ(report.dayCount, 100);
  EXPECT_EQ(report.exportTotal, 100);
  EXPECT_EQ(report.warnings, 3);
  ASSERT_EQ(report.areas.size(), 3U);  // IMPORTS never exported
  EXPECT_EQ(report.areas[0].name, "SYSOP");
  EXPECT_EQ(report.areas[0].daysActive, 10);
  EXPECT_EQ(report.areas[0].percent, 60);
  EXPECT_FALSE(report.areas[0].removed);
  EXPECT_EQ(report.areas[1].name, "FIDO.LINUX.DEBIAN");
  EXPECT_EQ(report.areas[1].field, "FIDO.LIN");
  EXPECT_EQ(report.areas[1].daysActive, 100);
  EXPECT_EQ(report.areas[2].name, "QUIET");
  EXPECT_FALSE(report.areas[2].removed);

  // A year without exports: removed from service.
  history.span->lastDay = today + 305;
  const auto later = historyBulletinReport(history, run);
  EXPECT_EQ(later->report.areas[2].name, "QUIET");
  EXPECT_TRUE(later->report.areas[2].removed);
  EXPECT_FALSE(later->report.areas[0].removed);
}

TEST(HistoryReport, AnEmptyStoreGivesABulletinOfNoArea) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  FileTable files(disk);
  StringSink screen;
  Console console{ConsoleSetup{.stream = &screen}};
  const AreaReport run;
  const OutputChoices choices;
  const HistoryFigures empty;
  writeHistoryBulletin("HISTORY.TXT", OutputJob{run, choices, files, console, &empty});
  const std::string bulletin = disk.fileContents("C:\\BBS\\HISTORY.TXT");
  EXPECT_NE(bulletin.find("Starting"), std::string::npos);
  EXPECT_NE(bulletin.find(std::string(titleText)), std::string::npos);
  EXPECT_EQ(bulletin.find("(100%)"), std::string::npos);
}

}  // namespace
}  // namespace quorvex
