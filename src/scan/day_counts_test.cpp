// The counts of each day that a scan hands over, against a log counted by
// hand, on every tier (the block path through a redirected stream).
#include "scan/day_counts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/line_files.hpp"
#include "scan/day_number.hpp"
#include "scan/log_scanner.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

struct RecordedDays final : DaySink {
  std::vector<ScannedDay> days;
  int drops = 0;
  void addDay(const ScannedDay& day) override { days.push_back(day); }
  void dropDays() override {
    days.clear();
    ++drops;
  }
};

std::vector<ScannedDay> daysOfScan(const std::string& log, Single windowDays, ScanTier tier) {
  MemoryFileSystem disk;
  disk.addFile("C:\\MAIL.LOG", log);
  FileTable files(disk);
  FixedClock clock(CalendarDate{1993, 4, 7});
  ScriptedKeys keys({}, true);
  StringSink stream;
  ConsoleSetup setup;
  setup.keys = &keys;
  setup.clock = &clock;
  setup.stream = &stream;
  Console console(setup);
  ScanState state;
  AreaTable table;
  table.exclusions.add("LOCAL.*");
  Warnings warnings;
  RecordedDays recorded;
  DayCounter counter(recorded, dayNumber(1993, 4, 7), "04-07-1993", &table.exclusions);
  scanLogFiles({LogFile{ConfiguredPath("MAIL.LOG")}}, windowDays, state, table, files, console,
               warnings, tier, &counter);
  EXPECT_EQ(recorded.drops, 0);
  return recorded.days;
}

AreaDayTally exported(const char* area, std::int64_t count) {
  return AreaDayTally{area, count};
}

TEST(DayCounts, EveryDayOfTheLogInsideTheWindowOrNot) {
  const std::string log =
      "Messages exported : 1 in EARLY\r\n"  // before any date: no day of the log
      "04-01-93 10:00 Mail run\r\n"
      "Messages exported : 2 in LINUX\r\n"
      "04-03-93 10:00 Mail run\r\n"
      "Messages exported : 3 in LINUX\r\n"
      "  MESSAGES   EXPORTED :  4   IN other\r\n"
      "04-03-93 11:00 Mail run\r\n"
      "Messages exported : 5 in LINUX\r\n"
      "04-02-93 09:00 A date that goes back\r\n"
      "Messages exported : 1 in LINUX\r\n"
      "04-03-93 12:00 Mail run\r\n"
      "Messages exported : 7 in LOCAL.TEST\r\n"  // excluded
      "04-07-93 08:00 Mail run\r\n"
      "Messages exported : 6 in LINUX\r\n";
  const std::vector<ScannedDay> expected = {
      {dayNumber(1993, 4, 1), 1, false, {exported("LINUX", 2)}},
      {dayNumber(1993, 4, 3), 2, true, {exported("LINUX", 8), exported("OTHER", 4)}},
      {dayNumber(1993, 4, 2), 1, true, {exported("LINUX", 1)}},
      {dayNumber(1993, 4, 3), 1, true, {}},
      {dayNumber(1993, 4, 7), 1, false, {exported("LINUX", 6)}},
  };
  // A window of 3 days opens at 04-05: the lines before it count all the same.
  for (const Single window : {3.0F, 30.0F}) {
    for (const ScanTier tier :
         {ScanTier::exactSteps, ScanTier::plainBlocks, ScanTier::avx2Blocks}) {
      SCOPED_TRACE(static_cast<int>(tier));
      EXPECT_EQ(daysOfScan(log, window, tier), expected);
    }
  }
}

TEST(DayCounts, ALastLineWithoutItsEndAddsNothing) {
  const std::vector<ScannedDay> days = daysOfScan(
      "04-06-93 10:00 Mail run\r\nMessages exported : 2 in LINUX\r\nMessages exported : 9 in LI",
      30.0F, ScanTier::exactSteps);
  const std::vector<ScannedDay> expected = {
      {dayNumber(1993, 4, 6), 1, false, {exported("LINUX", 2)}}};
  EXPECT_EQ(days, expected);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The block path's counts by slot and the exact steps' counts by name meet
// in one tally per area and day, the areas in the order first met; a day
// that comes back, a day after it and a scan that starts again each begin
// from nothing, and a count before any day is not kept. The block path's
// dated lines by their bytes and the steps' by their keys meet too.
TEST(DayCounts, CountsBySlotAndByNameAddUpPerDay) {
  AreaTable table;
  ScanState state;
  const int a = addToArea("A", 1, table, state);
  const int b = addToArea("B", 1, table, state);
  RecordedDays recorded;
  DayCounter counter(recorded, dayNumber(1993, 4, 7), "04-07-1993");
  // Line bytes 1 and 2 hold the keys of the 5th and of the 6th.
  auto keyOf = [](std::uint64_t head) { return std::string(head == 1 ? "930405" : "930406"); };
  AreaCounts byName;
  counter.addToSlot(table, a, 50);
  counter.datedHead(1, keyOf);
  counter.datedLine("930406");
  counter.datedHead(1, keyOf);
  counter.datedHead(1, keyOf);
  counter.datedHead(2, keyOf);
  counter.datedLine("930405");
  byName.area = "B";
  byName.exported = 2;
  counter.addCounts(byName);
  counter.addToSlot(table, a, 3);
  counter.addToSlot(table, b, 4);
  counter.addToSlot(table, a, 5);
  counter.datedLine("930406");
  counter.addToSlot(table, b, 6);
  counter.datedLine("930405");
  byName.area = "A";
  byName.exported = 1;
  counter.addCounts(byName);
  counter.addToSlot(table, a, 7);
  counter.finish(false);
  const std::int32_t day5 = dayNumber(1993, 4, 5);
  const std::vector<ScannedDay> expected = {
      {day5, 1, false, {}},
      {day5 + 1, 1, true, {}},
      {day5, 2, false, {}},
      {day5 + 1, 1, true, {}},
      {day5, 1, false, {exported("B", 6), exported("A", 8)}},
      {day5 + 1, 1, true, {exported("B", 6)}},
      {day5, 1, false, {exported("A", 8)}},
  };
  EXPECT_EQ(recorded.days, expected);

  counter.datedLine("930406");
  counter.addToSlot(table, a, 9);
  counter.startAgain();
  counter.datedLine("930406");
  counter.addToSlot(table, b, 1);
  counter.finish(false);
  ASSERT_EQ(recorded.days.size(), 1U);
  EXPECT_EQ(recorded.days[0].areas, std::vector<AreaDayTally>{exported("B", 1)});
}

}  // namespace
}  // namespace quorvex
