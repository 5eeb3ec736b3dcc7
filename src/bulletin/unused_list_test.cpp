// The unused-area list: which slots it names, the exact line form, the
// configured window as a printed number, and the date read for every line.
#include "bulletin/unused_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// The list written from the report of the table.
void writeUnusedList(const ConfiguredPath& path, Single days, const AreaTable& table,
                     FileTable& files, Console& console) {
  // The list is not built from the table directly: each call makes a fresh report, so changes a
  // test makes to slots or days before the call are taken in.
  const AreaReport report = reportAreas(ScanState{}, table, findBarScale(table), days, {}, 0);
  const OutputChoices choices;
  // Two arguments select the writer under test, which is found through the namespace of its
  // argument types; this helper of the same name takes five. The job holds references, so report
  // and choices must live until the call returns.
  writeUnusedList(path, OutputJob{report, choices, files, console});
}

const std::string listName = "C:\\BBS\\NOTUSED.LST";

// Members are built in declaration order: disk must precede files, and screen and clock must
// precede console, which is given their addresses.
struct UnusedList : ::testing::Test {
  MemoryFileSystem disk;
  FileTable files{disk};
  StringSink screen;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  Console console{ConsoleSetup{.stream = &screen, .clock = &clock}};
  Single days = 7;
  AreaTable table;

  UnusedList() { disk.setCurrentDirectory("BBS"); }
  // A slot left unset stays empty, so tests can leave gaps in the numbering.
  void area(int slot, std::string_view name, double sent, double lastDay = 7) {
    storeField(table.slot(slot).name, name);
    table.slot(slot).sent = sent;
    table.slot(slot).lastDay = lastDay;
  }
};

TEST_F(UnusedList, NamesEveryUsedSlotAtExactlyZeroInSlotOrder) {
  area(1, "BUSY", 12);
  area(2, "GENERAL", 0);
  area(3, "NEG", -3);
  area(4, "ABCDEFGH", 0);
  area(5, "SYSOP", 0, 2);  // removed from service, listed all the same
  // Neither -3 nor 0.25 may be listed: the sum must equal 0, not merely round to it or fall below
  // it.
  area(6, "TINY", 0.25);
  area(8, "LOST", 0);  // beyond the empty slot 7
  disk.addFile(listName, "an old list\r\n");
  writeUnusedList("NOTUSED.LST", days, table, files, console);
  // Names keep their field's eight columns, so GENERAL has one blank of padding before the
  // sentence's own.
  EXPECT_EQ(disk.fileContents(listName),
            "GENERAL  has exported 0 messages for 7 days. As of 04-07-1993\r\n"
            "ABCDEFGH has exported 0 messages for 7 days. As of 04-07-1993\r\n"
            "SYSOP    has exported 0 messages for 7 days. As of 04-07-1993\r\n");
  EXPECT_EQ(screen.bytes(), "");
  EXPECT_EQ(disk.openHandleCount(), 0u);
}

TEST_F(UnusedList, NoAreaAtZeroLeavesAnEmptyFile) {
  area(1, "BUSY", 12);
  disk.addFile(listName, "an old list\r\n");
  writeUnusedList("NOTUSED.LST", days, table, files, console);
  EXPECT_TRUE(disk.hasFile(listName));
  // The output is opened before the loop over areas, so the old list is emptied even when no line
  // follows.
  EXPECT_EQ(disk.fileContents(listName), "");
}

TEST_F(UnusedList, TheWindowIsTheConfiguredOneInItsNumberText) {
  area(1, "GENERAL", 0);
  days = 7.5f;
  writeUnusedList("NOTUSED.LST", days, table, files, console);
  EXPECT_EQ(disk.fileContents(listName),
            "GENERAL  has exported 0 messages for 7.5 days. As of 04-07-1993\r\n");
}

TEST_F(UnusedList, TheDateIsReadAgainForEveryLine) {
  AdvancingClock advancing{CalendarDate{1993, 4, 7}};
  // The fixture's console is tied to the fixed clock, so this test needs its own.
  Console dated{ConsoleSetup{.stream = &screen, .clock = &advancing}};
  area(1, "ONE", 0);
  area(2, "TWO", 0);
  writeUnusedList("NOTUSED.LST", days, table, files, dated);
  // One reading per line moves the date from 04-07 to 04-08; a date fetched once before the loop
  // would repeat 04-07.
  EXPECT_EQ(disk.fileContents(listName),
            "ONE      has exported 0 messages for 7 days. As of 04-07-1993\r\n"
            "TWO      has exported 0 messages for 7 days. As of 04-08-1993\r\n");
}

TEST_F(UnusedList, AListThatCannotBeWrittenEndsTheRun) {
  area(1, "GENERAL", 0);
  disk.addFile(listName, "");
  disk.setReadOnly(listName);
  // The writer catches nothing, so the failure reaches its caller.
  EXPECT_FAILS_WITH(writeUnusedList("NOTUSED.LST", days, table, files, console),
                    FailureCode::pathFileAccessError);
}

}  // namespace
}  // namespace quorvex
