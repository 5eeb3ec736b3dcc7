// The bulletin writer on the in-memory disk and the redirected screen
// stream: headings, rows byte for byte, the ANSI wrapping and its colour
// cycle, the dots, the empty table, wide values, negative sums, a failure
// on the ANSI pass; the UTF-8 bulletin, the SAUCE record that ends the ANSI
// and UTF-8 ones, and a limit on the rows.
#include "bulletin/bulletin_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/cp437.hpp"
#include "basic/utf8.hpp"
#include "bulletin/sauce_record.hpp"
#include "bulletin/unused_list.hpp"
#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Checks bulletins by comparing whole output files with literals, so one blank too many in a row
// fails a test. A test on the Writer fixture fills its area table and calls the local
// writeBulletins, which builds one report and passes it through the writers in turn. The test then
// reads the files back from the memory disk, mostly through linesOf, and compares the screen bytes
// with the progress dots. GoogleTest builds a new fixture for each test, so no files or settings
// carry over. The closing tests call padNumber, padTo79 and boardNameOf directly, without a disk.
const std::string plainName = "C:\\BBS\\BULLETIN.TXT";
const std::string ansiName = "C:\\BBS\\BULLETIN.ANS";
const std::string utf8Name = "C:\\BBS\\BULLETIN.UTF";
const std::string title = "Bulletin Courtesy Of Quorvex";
const std::string credit = "Quorvex area bulletin - the Quorvex project";

// The words and the gaps of 5, 25 and 25 blanks come to 73 characters, so padTo79 adds the last 6.
const std::string startingLine =
    "     Starting                         Days                         Ending      ";
// There are 26 blanks before the 7, not 25, because the number's text brings a leading blank of
// its own, where a minus sign would stand.
const std::string datesLine =
    "     04-01-93                          7                         04-07-93      ";
const std::string areaLine =
    "AREA      DAYS    SENT        Percentage Of Total Messages Exported            ";
const std::string ruleLine(79, '=');

// Days are numbered from 1 in the log's period. The DAYS column counts from the first day to the
// end of the period: firstDay 5 of 7 days gives 7 - 5 + 1 = 3, whatever lastDay is. A lastDay
// short of the period's day count makes the row show the removal notice in place of a bar.
struct Area {
  std::string name;
  double sent;
  double firstDay;
  double lastDay;
};

// Where the bulletins go and the choices of the run, as the run gives them.
struct BulletinFiles {
  ConfiguredPath plainPath;
  ConfiguredPath ansiPath;
  ConfiguredPath unusedListPath;
  // Goes to reportAreas on its own; the DAYS column and the dates line follow the dayCount of the
  // scan state instead, as the test with wide values shows by changing only that.
  Single days = 0;
  Text titleLine;
  Text creditLine;
  std::optional<ConfiguredPath> utf8Path;
  int rowLimit = 0;
  std::optional<CalendarDate> sauceDate;
};

// The bulletins written in the run's order from the report of the table.
void writeBulletins(const BulletinFiles& settings, const ScanState& state, const AreaTable& table,
                    FileTable& files, Console& console) {
  LocalTime generated;
  // One optional serves as both switch and value: when it is set, its date goes into the report
  // and the sauce choice is turned on; when it is empty, the date keeps its default and no record
  // is written.
  if (settings.sauceDate) generated.date = *settings.sauceDate;
  // The scale and the shares are worked out here from the whole table. The row limit is not passed
  // in; it travels in the choices and only cuts the listing later.
  const AreaReport report =
      reportAreas(state, table, findBarScale(table), settings.days, generated, 0);
  const OutputChoices choices{.titleLine = settings.titleLine,
                              .creditLine = settings.creditLine,
                              .boardName = {},
                              .rowLimit = settings.rowLimit,
                              .sauce = settings.sauceDate.has_value()};
  const OutputJob job{report, choices, files, console};
  writePlainBulletin(settings.plainPath, job);
  writeAnsiBulletin(settings.ansiPath, job);
  writeUnusedList(settings.unusedListPath, job);
  if (settings.utf8Path) writeUtf8Bulletin(*settings.utf8Path, job);
}

// Splits at CR LF and drops the pair. The check after the loop fails the test when bytes follow
// the last line end, so a bulletin that ends in a SAUCE record must not be read through this
// helper. An empty file gives no lines and passes.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return lines;
}

struct Writer : ::testing::Test {
  // The order of these members matters: they are built from top to bottom, and the file table
  // takes the disk while the console takes the addresses of the screen and the clock, so those
  // must come first.
  MemoryFileSystem disk;
  FileTable files{disk};
  StringSink screen;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  Console console{ConsoleSetup{.stream = &screen, .clock = &clock}};
  BulletinFiles settings{.plainPath = {"BULLETIN.TXT", 7},
                         .ansiPath = {"BULLETIN.ANS", 8},
                         .unusedListPath = {"NOTUSED.LST", 0},
                         .days = 7,
                         .titleLine = Text(title),
                         .creditLine = Text(credit),
                         .utf8Path = std::nullopt,
                         .rowLimit = 0,
                         .sauceDate = std::nullopt};
  ScanState state{.startText = "04-01-93", .endText = "04-07-93", .dayCount = 7};
  AreaTable table;

  // The settings hold bare file names. This directory is what makes them land at the full C:\BBS
  // names that the tests read back.
  Writer() { disk.setCurrentDirectory("BBS"); }

  // Slots count from 1, hence the + 1. Nothing is sorted here or in the report, so a test must
  // list its areas in the order it expects the rows. Slots beyond the list keep what they held.
  void fill(const std::vector<Area>& areas) {
    for (std::size_t k = 0; k < areas.size(); ++k) {
      AreaRecord& record = table.slot(static_cast<int>(k) + 1);
      storeField(record.name, areas[k].name);
      record.sent = areas[k].sent;
      record.firstDay = areas[k].firstDay;
      record.lastDay = areas[k].lastDay;
    }
  }
  // The five areas of the example, total 48, scale 1.
  void fillExample() {
    fill({{"LOCAL", 20, 1, 7},
          {"GENERAL", 12, 1, 7},
          {"CHAT", 11, 2, 7},
          {"SYSOP", 5, 5, 6},
          {"NETMAIL", 0, 1, 7}});
  }
  std::vector<std::string> plainLines() { return linesOf(disk.fileContents(plainName)); }
  std::vector<std::string> ansiLines() { return linesOf(disk.fileContents(ansiName)); }
};

// With a total of 48 and a scale of 1, LOCAL has 100 x 20 / 48 = 41.67, cut to 41 for both the
// cells and the percentage, and CHAT has 22.9, cut to 22. SYSOP was last seen on day 6 of 7, so it
// gets the notice.
TEST_F(Writer, ThePlainBulletinOfTheExampleByteForByte) {
  fillExample();
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> expected = {
      startingLine,
      datesLine,
      areaLine,
      ruleLine,
      "LOCAL        7 =    20 " + std::string(41, '*') + "(41%)",
      "GENERAL      7 =    12 *************************(25%)",
      "CHAT         6 =    11 " + std::string(22, '*') + "(22%)",
      "SYSOP        3 =     5 This Conference Has Been Removed From Service",
      "NETMAIL      7 =     0 (0%)",
      title,
      credit,
  };
  EXPECT_EQ(plainLines(), expected);
  EXPECT_EQ(disk.fileContents(plainName).find('\x1b'), std::string::npos);
  // A dot per row on each pass, a line end after each bulletin.
  EXPECT_EQ(screen.bytes(), ".....\r\n.....\r\n");
  EXPECT_EQ(disk.openHandleCount(), 0u);
}

// The first row is 32 because the colour steps before it is used, from 30. The fourth would be 38
// and wraps to 31.
TEST_F(Writer, TheAnsiBulletinWrapsHeadingsAndRowsButNotTheClosingLines) {
  fillExample();
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> lines = ansiLines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "\x1b[1;37;41m" + startingLine + "\x1b[0m");
  EXPECT_EQ(lines[1], "\x1b[1;37;44m" + datesLine + "\x1b[0m");
  EXPECT_EQ(lines[2], "\x1b[1;37;41m" + areaLine + "\x1b[0m");
  EXPECT_EQ(lines[3], "\x1b[1;33;40m" + ruleLine + "\x1b[0m");
  EXPECT_EQ(lines[4],
            "\x1b[1;32;40mLOCAL        7 =    20 " + std::string(41, '\xdb') + "(41%)\x1b[0m");
  // The same opening sequence spelled as hex byte values, so the escape, bracket, digits and
  // semicolons are pinned down one by one.
  const std::string firstRowStart = "\x1b\x5b\x31\x3b\x33\x32\x3b\x34\x30\x6d";
  EXPECT_EQ(lines[4].substr(0, firstRowStart.size()), firstRowStart);
  EXPECT_EQ(lines[4].substr(lines[4].size() - 4), "\x1b\x5b\x30\x6d");
  EXPECT_EQ(lines[5],
            "\x1b[1;34;40mGENERAL      7 =    12 " + std::string(25, '\xdb') + "(25%)\x1b[0m");
  EXPECT_EQ(lines[7],
            "\x1b[1;31;40mSYSOP        3 =     5 This Conference Has Been Removed From "
            "Service\x1b[0m");
  EXPECT_EQ(lines[8], "\x1b[1;33;40mNETMAIL      7 =     0 (0%)\x1b[0m");
  EXPECT_EQ(lines[9], title);
  EXPECT_EQ(lines[10], credit);
}

TEST_F(Writer, RowColoursCycleFromGreenToWhiteAndBack) {
  std::vector<Area> areas;
  for (int k = 0; k < 9; ++k) areas.push_back({"A" + std::to_string(k), 1, 1, 7});
  fill(areas);
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> lines = ansiLines();
  ASSERT_EQ(lines.size(), 15u);
  std::vector<std::string> colours;
  for (std::size_t k = 4; k < 13; ++k) colours.push_back(lines[k].substr(4, 2));
  EXPECT_EQ(colours,
            (std::vector<std::string>{"32", "34", "36", "31", "33", "35", "37", "32", "34"}));
}

TEST_F(Writer, AnEmptyTableGivesHeadingsAndClosingLinesOnly) {
  // A default state has empty date texts and a day count of 0. The dates line is then 5 + 25
  // blanks, the number with its leading blank, and blanks up to 79.
  state = ScanState{};
  writeBulletins(settings, state, table, files, console);
  const std::string emptyDates =
      "                               0                                               ";
  EXPECT_EQ(plainLines(), (std::vector<std::string>{startingLine, emptyDates, areaLine, ruleLine,
                                                    title, credit}));
  EXPECT_EQ(ansiLines().size(), 6u);
  EXPECT_EQ(screen.bytes(), "\r\n\r\n");
  EXPECT_TRUE(disk.hasFile("C:\\BBS\\NOTUSED.LST"));
  EXPECT_EQ(disk.fileContents("C:\\BBS\\NOTUSED.LST"), "");
}

TEST_F(Writer, WideValuesMoveTheRestOfTheRowRight) {
  // Six digits are past every limit of padNumber, so no blanks are added and the column grows by
  // one. ABCDEFGH is active for 100200 - 100078 + 1 = 123 days. The dates line reaches 78
  // characters and gets a single blank of fill.
  state.dayCount = 100200;
  fill({{"ABCDEFGH", 123456, 100078, 100200}, {"SHORT", 0, 1, 100200}});
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> lines = plainLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1],
            "     04-01-93                          100200                         04-07-93 ");
  EXPECT_EQ(lines[4], "ABCDEFGH   123 = 123456 " + std::string(50, '*') + "(100%)");
  EXPECT_EQ(lines[5], "SHORT    100200 =     0 (0%)");
}

TEST_F(Writer, ANegativeSumDrawsNoBarAndTheRunGoesOn) {
  fill({{"POS", 10, 1, 7}, {"NEG", -4, 1, 7}, {"LAST", 0, 1, 7}});
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> lines = plainLines();
  ASSERT_EQ(lines.size(), 9u);
  // Total 6, scale 4: 1000 / 24 gives 41 cells; 100 x 10 / 6 gives 166 %.
  EXPECT_EQ(lines[4], "POS          7 =    10 " + std::string(41, '*') + "(166%)");
  // The share is 100 x -4 / 6 = -66.67, rounded down to -67 and not toward zero. The number -4 is
  // below all four limits, so it gets four blanks and takes six characters instead of five.
  EXPECT_EQ(lines[5], "NEG          7 =     -4 (-67%)");
  EXPECT_EQ(lines[6], "LAST         7 =     0 (0%)");
}

TEST_F(Writer, AllAreasAtZeroGiveEmptyBarsAndZeroPercent) {
  // The total is 0 here, so a share cannot come from a plain division by it. The rows must still
  // read 0 % with no cells.
  fill({{"ONE", 0, 1, 7}, {"TWO", 0, 1, 7}});
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> lines = plainLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4], "ONE          7 =     0 (0%)");
  EXPECT_EQ(lines[5], "TWO          7 =     0 (0%)");
}

TEST_F(Writer, AFailureOnTheAnsiPassLeavesThePlainBulletinComplete) {
  fillExample();
  disk.addFile(ansiName, "old\r\n");
  // The refused open must come before anything is emptied, so the old ANSI text survives. The
  // failure also ends the run there, which is why the unused-area list, next in order, does not
  // exist.
  disk.setReadOnly(ansiName);
  EXPECT_FAILS_WITH(writeBulletins(settings, state, table, files, console),
                    FailureCode::pathFileAccessError);
  EXPECT_EQ(plainLines().size(), 11u);
  EXPECT_EQ(plainLines().back(), credit);
  EXPECT_EQ(disk.fileContents(ansiName), "old\r\n");
  EXPECT_FALSE(disk.hasFile("C:\\BBS\\NOTUSED.LST"));
  EXPECT_EQ(disk.openHandleCount(), 0u);
}

// The UTF-8 bulletin is the ANSI one with each byte of 128 or more in UTF-8
// and nothing else changed, written after NOTUSED.LST; a control byte of a
// name is '?' there as in the ANSI one.
TEST_F(Writer, TheUtf8BulletinIsTheAnsiOneInUtf8) {
  // The second name fills all 8 bytes of its field and carries both cases: byte 130, which becomes
  // a two-byte character, and an escape, which must already be '?' before the conversion.
  fill({{"LOCAL", 20, 1, 7}, {"CAF\x82\x1b[2J", 12, 1, 7}, {"\xb0\xb1\xb2", 0, 1, 7}});
  settings.utf8Path = ConfiguredPath("BULLETIN.UTF");
  writeBulletins(settings, state, table, files, console);
  const std::string ansi = disk.fileContents(ansiName);
  const std::string utf8 = disk.fileContents(utf8Name);
  std::string expected;
  // Converts the ANSI file byte by byte as an independent check. Bytes below 128 are copied as
  // they are, including the escapes of the colour sequences and the line ends.
  for (const char c : ansi) {
    if (static_cast<unsigned char>(c) >= 128) {
      expected += cp437Glyph(static_cast<std::uint8_t>(c));
    } else {
      expected += c;
    }
  }
  EXPECT_EQ(utf8, expected);
  EXPECT_TRUE(isValidUtf8(utf8));
  EXPECT_NE(utf8.find("CAF\u00e9?[2J"), std::string::npos);
  EXPECT_NE(utf8.find("\u2591\u2592\u2593"), std::string::npos);
  EXPECT_NE(utf8.find("\x1b[1;32;40mLOCAL        7 =    20 \u2588\u2588"), std::string::npos);
  EXPECT_EQ(screen.bytes(), "...\r\n...\r\n...\r\n");
}

// The record after byte 26: the size of the bytes before it and the number
// of lines, on the ANSI and the UTF-8 bulletin; none on the plain one.
TEST_F(Writer, SauceEndsTheAnsiAndTheUtf8Bulletin) {
  fillExample();
  settings.utf8Path = ConfiguredPath("BULLETIN.UTF");
  settings.sauceDate = CalendarDate{1993, 4, 7};
  writeBulletins(settings, state, table, files, console);
  EXPECT_EQ(disk.fileContents(plainName).find('\x1a'), std::string::npos);
  for (const std::string& name : {ansiName, utf8Name}) {
    SCOPED_TRACE(name);
    const std::string bytes = disk.fileContents(name);
    ASSERT_GT(bytes.size(), sauceRecordSize + 1);
    // Byte 26 stands just before the record. The search from the front must find it at this very
    // place, which also proves that no earlier byte of the bulletin has that value.
    const std::size_t mark = bytes.size() - sauceRecordSize - 1;
    EXPECT_EQ(bytes.find('\x1a'), mark);
    const std::string record = bytes.substr(mark + 1);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    std::uint32_t size = 0;
    // The size is stored low byte first, so the loop reads from the highest byte down: 02 01 00 00
    // gives 1 x 256 + 2 = 258. It must equal the offset of the mark, so the mark itself is not
    // counted.
    for (std::size_t i = 4; i-- > 0;) size = size << 8 | static_cast<std::uint8_t>(record[90 + i]);
    EXPECT_EQ(size, mark);
    EXPECT_EQ(static_cast<std::uint8_t>(record[98]), 11);  // 4 headings, 5 rows, 2 closing
    EXPECT_EQ(record[99], 0);
    EXPECT_EQ(record.substr(82, 8), "19930407");
    EXPECT_TRUE(bytes.substr(0, mark).ends_with(credit + "\r\n"));
  }
}

// The first N rows of the order, with the percentages and bars of all the
// areas; NOTUSED.LST keeps every area.
TEST_F(Writer, ARowLimitListsTheFirstRowsWithTheSharesOfAll) {
  fillExample();
  // LOCAL must stay at 41 %, its share of all 48 messages; measured against the two listed rows,
  // 20 of 32 would give 62 %. NETMAIL is past the limit yet still appears in the unused-area list.
  settings.rowLimit = 2;
  settings.utf8Path = ConfiguredPath("BULLETIN.UTF");
  writeBulletins(settings, state, table, files, console);
  const std::vector<std::string> expected = {
      startingLine,
      datesLine,
      areaLine,
      ruleLine,
      "LOCAL        7 =    20 " + std::string(41, '*') + "(41%)",
      "GENERAL      7 =    12 *************************(25%)",
      title,
      credit,
  };
  EXPECT_EQ(plainLines(), expected);
  EXPECT_EQ(ansiLines().size(), 8u);
  EXPECT_EQ(linesOf(disk.fileContents(utf8Name)).size(), 8u);
  EXPECT_EQ(disk.fileContents("C:\\BBS\\NOTUSED.LST"),
            "NETMAIL  has exported 0 messages for 7 days. As of 04-07-1993\r\n");
  EXPECT_EQ(screen.bytes(), "..\r\n..\r\n..\r\n");

  settings.rowLimit = 50;  // more than there are: every row
  // This second run writes to the same names. Eleven lines, not the earlier eight plus eleven,
  // show that opening for output starts the file anew.
  writeBulletins(settings, state, table, files, console);
  EXPECT_EQ(plainLines().size(), 11u);
}

// The blanks depend on the value, not on the length of the text: 10.5 is below 10000, 1000 and 100
// and gets three blanks, which makes seven characters. Only whole numbers from 0 to 99999 come out
// at exactly five.
TEST(PadNumber, RightJustifiesToFiveForWholeNumbersBelow100000) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" 0", "    0"},     {" 7", "    7"},       {"10", "   10"},
      {" 99999", "99999"}, {" 100000", "100000"}, {"-4", "    -4"},
      {" 12 ", "   12"},   {" 9.5", "    9.5"},   {"10.5", "   10.5"},
  };
  for (const auto& [digits, padded] : cases) EXPECT_EQ(padNumber(digits), padded) << digits;
}

TEST(PadTo79, FillsShortTextsAndKeepsLongOnes) {
  EXPECT_EQ(padTo79(""), std::string(79, ' '));
  EXPECT_EQ(padTo79("ab"), "ab" + std::string(77, ' '));
  EXPECT_EQ(padTo79(std::string(85, 'x')), std::string(85, 'x'));
}

// The board's name in code page 437, with '?' for a character that the code
// page lacks or has only as a control code.
TEST(BoardName, TheBoardsNameInCodePage437) {
  // The first case leaves the board name empty, so it also fixes the default title line of
  // OutputChoices, which boardNameOf falls back to.
  const struct {
    std::string boardName;
    std::string title;
  } cases[] = {
      {"", "Bulletin Courtesy Of Quorvex"},
      {"Caf\u00e9 \u2591\u2592", "Caf\x82 \xb0\xb1"},
      {"A\u20acB", "A?B"},          // no euro sign in code page 437
      {"\u263a smile", "? smile"},  // only as code 1
  };
  for (const auto& c : cases) {
    OutputChoices choices;
    choices.boardName = c.boardName;
    EXPECT_EQ(boardNameOf(choices), c.title) << c.boardName;
  }
}

}  // namespace
}  // namespace quorvex
