// The log scan on logs held in memory, with today's date, the keys and the
// screen under the test's control: the window of days, passing over, the
// date count, the status header, the echo, the export lines, the stop key,
// the redirected stream byte for byte, and a steady state that takes no new
// memory per line.
#include "scan/log_scanner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "scan/log_format.hpp"
#include "scan/tosser_log_formats.hpp"
#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace {
std::atomic<long> allocationCount{0};
}  // namespace

// Every allocation of the test program is counted, for the steady-state test.
// The pair is replaced together, so the compiler's mismatch warning about
// free after inlining does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The standard library takes some buffers (stable_sort's) through the
// nothrow form, which must then come from the same heap as the rest.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
#pragma GCC diagnostic pop

namespace quorvex {
namespace {

constexpr const char* logPath = "C:\\MAIL.LOG";

std::string joinLines(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
}

// Keys as scripted, counting the polls.
class CountingKeys final : public KeySource {
 public:
  Text takeKey() override {
    ++polls;
    if (keys.empty()) return {};
    Text key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<Text> keys;
  int polls = 0;
};

// One scan: the log on a memory disk and a model-only console (or the
// redirected stream); the screen is cleared as the run does, then only the
// log is scanned.
struct ScanRun {
  MemoryFileSystem disk;
  FileTable files{disk};
  FixedClock fixedClock{CalendarDate{1993, 4, 7}};
  Clock* clock = &fixedClock;
  CountingKeys keys;
  StringSink sink;
  ScanState state;
  std::unique_ptr<AreaTable> table = std::make_unique<AreaTable>();
  std::unique_ptr<Console> console;
  Warnings warnings;

  void run(const std::vector<std::string>& lines, Single days = 7, bool redirected = false) {
    disk.addFile(logPath, joinLines(lines));
    ConsoleSetup setup;
    setup.keys = &keys;
    setup.clock = clock;
    setup.inputIsConsole = true;
    setup.outputIsConsole = !redirected;
    setup.stream = redirected ? &sink : nullptr;
    console = std::make_unique<Console>(setup);
    console->clearScreen();
    scanLogFiles({LogFile{ConfiguredPath(logPath)}}, days, state, *table, files, *console,
                 warnings);
  }

  std::string row(int rowNumber) const {
    return std::string(trimRight(console->screen().rowText(rowNumber)));
  }
  int attributeAt(int row, int column) const { return console->screen().at(row, column).attribute; }
  std::string slotName(int slot) const { return std::string(fieldText(table->slot(slot).name)); }
};

TEST(LogScanner, WindowBoundPassingOverAndTheDateCount) {
  ScanRun scan;
  scan.run({
      "MESSAGES EXPORTED : 2 IN EARLY",    // before any dated line: counted
      "03-31-93 a week ago",               // age 7: older
      "04-01-93 six days ago",             // age 6 = days - 1: older
      "MESSAGES EXPORTED : 9 IN SKIPPED",  // passed over
      "04-02-93 five days ago",            // age 5: opens the window
      "MESSAGES EXPORTED : 3 IN NET",
      "03-01-93 older, but the window is open",
      "MESSAGES EXPORTED : 4 IN NET",
  });
  const ScanState& state = scan.state;
  EXPECT_EQ(state.startText, "04-02-93");
  EXPECT_EQ(state.endText, "03-01-93");
  EXPECT_EQ(state.startKey, 930402);
  EXPECT_EQ(state.lastKey, 930301);
  EXPECT_EQ(state.dayCount, 2);
  EXPECT_FALSE(state.skipping);
  ASSERT_EQ(state.areaCount, 2);
  EXPECT_EQ(scan.slotName(1), "EARLY   ");
  EXPECT_EQ(scan.table->slot(1).firstDay, 0);
  EXPECT_EQ(scan.slotName(2), "NET     ");
  EXPECT_EQ(scan.table->slot(2).sent, 7);
  EXPECT_EQ(scan.table->slot(2).firstDay, 1);
  EXPECT_EQ(scan.table->slot(2).lastDay, 2);
  EXPECT_EQ(scan.keys.polls, 5);  // none for the lines passed over
  EXPECT_EQ(scan.disk.openHandleCount(), 0u);
}

TEST(LogScanner, WhichDatesOpenTheWindow) {
  struct Case {
    CalendarDate today;
    Single days{};
    const char* line{};
    bool opens{};
  };
  const Case cases[] = {
      {{1993, 4, 7}, 7, "04-02-93", true},    {{1993, 4, 7}, 7, "04-01-93", false},
      {{1993, 4, 7}, 1, "04-07-93", false},  // today is older than a window of 1
      {{1993, 4, 7}, 0, "04-07-93", false},   {{1993, 4, 7}, 1, "04-08-93", true},
      {{1993, 4, 7}, 0, "04-08-93", false},  // age -1 is not below -1
      {{1993, 3, 1}, 3, "02-27-93", false},   {{1993, 3, 1}, 3, "02-28-93", true},
      {{2000, 1, 1}, 7, "12-31-99", true},     // read as 2099: in the future
      {{1993, 4, 7}, 2.5F, "04-06-93", true},  // age 1 below 1.5
  };
  for (const Case& c : cases) {
    ScanRun scan;
    scan.fixedClock.set(c.today);
    scan.run({c.line}, c.days);
    EXPECT_EQ(scan.state.dayCount, c.opens ? 1 : 0) << c.line << " days " << c.days;
    EXPECT_EQ(scan.state.skipping, !c.opens) << c.line << " days " << c.days;
  }
}

TEST(LogScanner, AllDatesOlderGiveOneDotEachAndNoHeader) {
  ScanRun scan;
  scan.run({"03-01-93 one", "MESSAGES EXPORTED : 1 IN NET", "ran 0:80 a dated line by its key",
            "some text", "03-03-93 three"});
  EXPECT_EQ(scan.row(1), "Searching for Date ...");
  EXPECT_EQ(scan.row(2), "");
  EXPECT_EQ(scan.state.dayCount, 0);
  EXPECT_EQ(scan.state.startText, "");
  EXPECT_EQ(scan.state.endText, "");
  EXPECT_EQ(scan.state.areaCount, 0);
  EXPECT_EQ(scan.keys.polls, 0);
}

TEST(LogScanner, EachWindowTestReadsTheDateAfresh) {
  AdvancingClock clock(CalendarDate{1993, 4, 7});
  ScanRun scan;
  scan.clock = &clock;
  // Each line is 2 days old when it is tested; with a fixed date the
  // second would open the window.
  scan.run({"04-05-93 a", "04-06-93 b", "04-08-93 c", "04-01-93 d"}, 3);
  EXPECT_EQ(scan.state.startText, "04-08-93");
  EXPECT_EQ(clock.readings(), 3);  // none once the window is open
}

TEST(LogScanner, ExportLinesAreFoundInTheWorkingForm) {
  ScanRun scan;
  scan.run({
      "messages exported : 3 in general",
      "Messages Exported : 2 In General",
      "   MESSAGES EXPORTED : 1 IN NET   ",
      "MESSAGES EXPORTED: 5 IN NOBLANK",
      "XMESSAGES EXPORTED : 5 IN NOTFIRST",
      "MESSAGE EXPORTED : 5 IN SHORT",
  });
  ASSERT_EQ(scan.state.areaCount, 2);
  EXPECT_EQ(scan.slotName(1), "GENERAL ");
  EXPECT_EQ(scan.table->slot(1).sent, 5);
  EXPECT_EQ(scan.slotName(2), "NET     ");
  EXPECT_EQ(scan.keys.polls, 6);
}

TEST(LogScanner, DateTextsComeFromTheRawLineAndTheKeyFromTheWorkingForm) {
  struct Case {
    std::vector<std::string> lines;
    const char* startText;
    const char* endText;
    float dayCount;
  };
  const Case cases[] = {
      {{"04-05-93 first", " 04-05-93 same date"}, "04-05-93", " 04-05-9", 1},
      {{"  04-05-93 blanks first"}, "  04-05-", "  04-05-", 1},
      {{"04-05-93", "04-06-93", "04-05-93"}, "04-05-93", "04-05-93", 3},  // comes back
      {{"04-06"}, "04-06", "04-06", 1},  // key "0406" is dated, 2004-06-06 ahead
  };
  for (const Case& c : cases) {
    ScanRun scan;
    scan.run(c.lines, 7);
    EXPECT_EQ(scan.state.startText, c.startText) << c.lines.front();
    EXPECT_EQ(scan.state.endText, c.endText) << c.lines.front();
    EXPECT_EQ(scan.state.dayCount, c.dayCount) << c.lines.front();
  }
}

// Dated lines from 03-20-93 on, one per day, the last one as given.
std::vector<std::string> datesThen(int earlierDates, const std::string& last) {
  std::vector<std::string> lines;
  for (int n = 0; n < earlierDates; ++n) lines.push_back("03-" + std::to_string(20 + n) + "-93");
  lines.push_back(last);
  return lines;
}

TEST(LogScanner, HeaderForNineDatesEndsTheStatusLine) {
  ScanRun scan;
  std::vector<std::string> lines = datesThen(8, "03-28-93 abcdefghi");
  lines.push_back("echoed line");
  scan.run(lines, 30);
  EXPECT_EQ(scan.row(1), "Start -=> 03-20-93          03-28-93 <=- Ending   Days = 9");
  EXPECT_EQ(scan.row(2), "03-28-93 abcdefghi");
  EXPECT_EQ(scan.row(3), "echoed line");
  EXPECT_EQ(scan.row(4), "");
  EXPECT_EQ(scan.attributeAt(1, 1), 0x1F);  // bright white on blue
  EXPECT_EQ(scan.attributeAt(2, 1), 0x1F);
  EXPECT_EQ(scan.attributeAt(3, 1), 0x0F);  // bright white on black
}

TEST(LogScanner, HeaderFromTenDatesKeepsAShortLineOnTheStatusRow) {
  ScanRun fits;
  fits.run(datesThen(9, "03-29-93 abcdefghi"), 30);  // 18 characters
  EXPECT_EQ(fits.row(1),
            "Start -=> 03-20-93          03-29-93 <=- Ending   Days = 10   03-29-93 abcdefghi");
  EXPECT_EQ(fits.row(2), "");

  ScanRun wraps;
  wraps.run(datesThen(9, "03-29-93 abcdefghij"), 30);  // 19 characters
  EXPECT_EQ(wraps.row(1), "Start -=> 03-20-93          03-29-93 <=- Ending   Days = 10");
  EXPECT_EQ(wraps.row(2), "03-29-93 abcdefghij");
}

TEST(LogScanner, EchoScrollsBelowTheHeader) {
  ScanRun scan;
  std::vector<std::string> lines = {"before the window", "04-06-93 opens"};
  for (int n = 1; n <= 20; ++n) lines.push_back("L" + std::to_string(n));
  scan.run(lines);
  EXPECT_EQ(scan.row(1), "Start -=> 04-06-93          04-06-93 <=- Ending   Days = 1");
  EXPECT_EQ(scan.row(2), "04-06-93 opens");
  EXPECT_EQ(scan.row(3), "L4");
  EXPECT_EQ(scan.row(19), "L20");
  EXPECT_EQ(scan.row(20), "");
  EXPECT_EQ(scan.row(21), "");
}

TEST(LogScanner, QStopsAfterTheCurrentLine) {
  ScanRun scan;
  scan.keys.keys = {"x", std::string("\0;", 2), "", "q", "Q"};
  scan.run({"MESSAGES EXPORTED : 1 IN A", "MESSAGES EXPORTED : 1 IN B",
            "MESSAGES EXPORTED : 1 IN C", "MESSAGES EXPORTED : 1 IN D",
            "MESSAGES EXPORTED : 1 IN E"});
  EXPECT_EQ(scan.state.areaCount, 4);
  EXPECT_EQ(scan.keys.polls, 4);
  EXPECT_EQ(scan.disk.openHandleCount(), 0u);
  EXPECT_EQ(scan.files.freeFileNumber(), 1);
}

TEST(LogScanner, QPressedWhileLinesArePassedOverIsSeenAfterTheOpeningLine) {
  ScanRun scan;
  scan.keys.keys = {"Q"};
  scan.run({"04-01-93 old", "MESSAGES EXPORTED : 1 IN SKIPPED", "04-05-93 opens",
            "MESSAGES EXPORTED : 1 IN AFTER"});
  EXPECT_EQ(scan.state.dayCount, 1);
  EXPECT_EQ(scan.state.startText, "04-05-93");
  EXPECT_EQ(scan.state.areaCount, 0);
  EXPECT_EQ(scan.keys.polls, 1);
  EXPECT_EQ(scan.disk.openHandleCount(), 0u);
}

TEST(LogScanner, KeysThatCannotBeReadMakeTheLineUndated) {
  const char* const lines[] = {
      "04-07-%3 a percent sign as the seventh character",
      // Key "9E0101": 9 x 10^101 does not fit the float date key.
      "01-01-9E beyond the range of the key",
      // Key "93%107" reads as 93, but its month piece "%1" cannot be read.
      "%1-07-93 a piece of the window test",
  };
  for (const char* line : lines) {
    ScanRun scan;
    scan.run({"some line", line, "MESSAGES EXPORTED : 1 IN NET"});
    EXPECT_EQ(scan.row(2), line);  // echoed as any undated line
    EXPECT_EQ(scan.state.startKey, 0) << line;
    EXPECT_EQ(scan.state.dayCount, 0) << line;
    EXPECT_EQ(scan.state.areaCount, 1) << line;
    EXPECT_EQ(scan.keys.polls, 3) << line;
  }
}

TEST(LogScanner, ExportLinesPassedOverAndAreasLeftOutGiveWarnings) {
  std::vector<std::string> lines = {"MESSAGES EXPORTED : 1 IN NET", "MESSAGES EXPORTED : 2 TO NET",
                                    "MESSAGES EXPORTED : 1E39 IN NET"};
  for (int n = 2; n <= areaSlots + 2; ++n) {
    lines.push_back("MESSAGES EXPORTED : 1 IN A" + std::to_string(n));
  }
  lines.push_back("MESSAGES EXPORTED : 1 IN A1001");  // the same area left out again
  ScanRun scan;
  scan.run(lines);
  EXPECT_EQ(scan.table->slot(1).sent, 1);
  EXPECT_EQ(scan.state.areaCount, areaSlots);
  const std::string log = std::string("quorvex: warning: ") + logPath;
  EXPECT_EQ(scan.warnings.text(),
            log + " line 2: export line not counted: no IN after the count\n" + log +
                " line 3: export line not counted: the count is out of range (Overflow)\n" + log +
                ": no dated line inside the window of 7 days\n" + log +
                ": the table of 1000 areas was full: 2 more areas not counted, the first "
                "A1001\n");
}

// However many areas are left out and however long their names, the count
// is exact up to its limit and "more than" it past it, and the warning
// quotes the start of the first name only.
TEST(LogScanner, AreasLeftOutAreCountedInBoundedMemory) {
  const std::string longName = "L" + std::string(300, 'X');
  struct Case {
    std::size_t leftOut;
    std::string counted;
  };
  // The limit, as the manual page states it.
  const std::size_t limit = 10000;
  for (const Case& c : {Case{limit, "10000"}, Case{limit + 1, "more than 10000"}}) {
    SCOPED_TRACE(c.leftOut);
    std::vector<std::string> lines;
    for (int n = 1; n <= areaSlots; ++n) {
      lines.push_back("MESSAGES EXPORTED : 1 IN A" + std::to_string(n));
    }
    lines.push_back("MESSAGES EXPORTED : 1 IN " + longName);
    for (std::size_t n = 1; n < c.leftOut; ++n) {
      lines.push_back("MESSAGES EXPORTED : 1 IN " + longName + std::to_string(n));
    }
    lines.push_back("MESSAGES EXPORTED : 1 IN " + longName);  // counted once
    ScanRun scan;
    scan.run(lines);
    EXPECT_EQ(scan.state.areaCount, areaSlots);
    const std::string shown = scan.warnings.text();
    EXPECT_NE(shown.find(": the table of 1000 areas was full: " + c.counted +
                         " more areas not counted, the first " + longName.substr(0, 64) + "...\n"),
              std::string::npos)
        << shown.substr(0, 400);
  }
}

TEST(LogScanner, AScanWithoutADatedLineInsideTheWindowSaysSoUnlessQStoppedIt) {
  const std::string warning =
      std::string("quorvex: warning: ") + logPath + ": no dated line inside the window of 7 days\n";
  ScanRun older;
  older.run({"01-02-93 long ago", "MESSAGES EXPORTED : 1 IN NET"});
  EXPECT_EQ(older.warnings.text(), warning);
  ScanRun inside;
  inside.run({"04-06-93 yesterday", "MESSAGES EXPORTED : 1 IN NET"});
  EXPECT_EQ(inside.warnings.text(), "");
  ScanRun stopped;
  stopped.keys.keys = {"q"};
  stopped.run({"some line", "more lines", "04-06-93 yesterday"});
  EXPECT_EQ(stopped.warnings.text(), "");
}

TEST(LogScanner, RedirectedStreamByteForByte) {
  ScanRun scan;
  scan.run({"MESSAGES EXPORTED : 2 IN NET", "04-01-93 old", "passed over", "04-06-93 Mail",
            "MESSAGES EXPORTED : 5 IN MAIN"},
           7, true);
  EXPECT_EQ(scan.sink.bytes(),
            "Searching for Date MESSAGES EXPORTED : 2 IN NET\r\n"
            ".Start -=> 04-06-93         04-06-93 <=- Ending   Days = 1    \r\n"
            "04-06-93 Mail\r\n"
            "MESSAGES EXPORTED : 5 IN MAIN\r\n");
}

// Old dated lines, then days of mail runs inside the window: dated lines,
// echoed lines and export lines for ten areas.
std::vector<std::string> boardLog(int days) {
  std::vector<std::string> lines;
  for (int n = 0; n < 20; ++n) {
    lines.push_back("01-0" + std::to_string(1 + n % 9) + "-93 10:00 old mail run");
    lines.push_back("passed over");
  }
  for (int day = 0; day < days; ++day) {
    const std::string date = "03-" + std::to_string(10 + day % 20) + "-93";
    lines.push_back(date + " 23:10 Mail run begins");
    lines.push_back("Scanning the message bases for new mail to send");
    for (int area = 0; area < 10; ++area) {
      lines.push_back("Messages exported : " + std::to_string(day + area) + " in AREA" +
                      std::to_string(area));
      lines.push_back("   packed for node 1:234/" + std::to_string(area));
    }
    lines.push_back(date + " 23:14 Mail run ends");
  }
  return lines;
}

// A log format of another kind, as another tosser's would be: "YYYY-MM-DD
// ..." lines are dated, an "export TAG N" line holds an area's count, and
// every other line is plain.
class IsoDatedFormat final : public LogFormat {
 public:
  LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    int year = 0;
    int month = 0;
    int day = 0;
    char tag[64] = {};
    int count = 0;
    const std::string terminated(rawLine);  // sscanf needs a terminating NUL
    if (std::sscanf(terminated.c_str(), "%4d-%2d-%2d", &year, &month, &day) == 3) {
      line.kind = LogLineKind::dated;
      line.date = dates_.of(CalendarDate{year, month, day});
    } else if (std::sscanf(terminated.c_str(), "export %63s %d", tag, &count) == 2) {
      area_ = tag;
      line.kind = LogLineKind::areaCounts;
      line.counts.area = area_;
      line.counts.exported = static_cast<Single>(count);
    }
    return line;
  }

 private:
  NativeDateForm dates_;
  std::string area_;
};

// A log of another format produces what the native log with the same dates
// and counts produces: the window (older lines passed over with their dots), the
// day count, the areas and their days, the warnings, and the stream, except
// for the echoed lines themselves.
TEST(LogScanner, AnotherFormatGivesWhatTheNativeLogWithTheSameDatesAndCountsGives) {
  struct Line {
    const char* other;
    const char* native;
  };
  const Line lines[] = {
      {"export EARLY 2", "MESSAGES EXPORTED : 2 IN EARLY"},
      {"1993-03-20 08:00 poll", "03-20-93 08:00 poll"},
      {"export OLD 9", "MESSAGES EXPORTED : 9 IN OLD"},
      {"1993-04-01 22:00 run", "04-01-93 22:00 run"},
      {"1993-04-02 22:00 run", "04-02-93 22:00 run"},
      {"export NET 3", "MESSAGES EXPORTED : 3 IN NET"},
      {"  tossing inbound", "  tossing inbound"},
      {"1993-04-02 23:00 run", "04-02-93 23:00 run"},
      {"export NET 4", "MESSAGES EXPORTED : 4 IN NET"},
      {"1993-04-06 22:00 run", "04-06-93 22:00 run"},
      {"export LOCAL.SYSOP 12", "MESSAGES EXPORTED : 12 IN LOCAL.SYSOP"},
      {"2000-01-01 00:00 a date after today", "01-01-00 00:00 a date after today"},
      {"export NET 1", "MESSAGES EXPORTED : 1 IN NET"},
  };
  std::vector<std::string> other;
  std::vector<std::string> native;
  for (const Line& line : lines) {
    other.emplace_back(line.other);
    native.emplace_back(line.native);
  }
  ScanRun expected;
  expected.run(native, 7, true);
  ScanRun actual;
  actual.disk.addFile(logPath, joinLines(other));
  ConsoleSetup setup;
  setup.keys = &actual.keys;
  setup.clock = actual.clock;
  setup.stream = &actual.sink;
  actual.console = std::make_unique<Console>(setup);
  actual.console->clearScreen();
  IsoDatedFormat format;
  scanLogFiles({LogFile{ConfiguredPath(logPath)}}, 7, actual.state, *actual.table, actual.files,
               *actual.console, actual.warnings, format);

  EXPECT_EQ(actual.state.startText, expected.state.startText);
  EXPECT_EQ(actual.state.endText, expected.state.endText);
  EXPECT_EQ(actual.state.startKey, expected.state.startKey);
  EXPECT_EQ(actual.state.lastKey, expected.state.lastKey);
  EXPECT_EQ(actual.state.dayCount, expected.state.dayCount);
  ASSERT_EQ(actual.state.areaCount, expected.state.areaCount);
  for (int slot = 1; slot <= static_cast<int>(expected.state.areaCount); ++slot) {
    SCOPED_TRACE(expected.slotName(slot));
    EXPECT_EQ(actual.slotName(slot), expected.slotName(slot));
    EXPECT_EQ(actual.table->slot(slot).sent, expected.table->slot(slot).sent);
    EXPECT_EQ(actual.table->slot(slot).firstDay, expected.table->slot(slot).firstDay);
    EXPECT_EQ(actual.table->slot(slot).lastDay, expected.table->slot(slot).lastDay);
  }
  EXPECT_EQ(actual.warnings.text(), expected.warnings.text());
  std::string stream = actual.sink.bytes();
  for (const Line& line : lines) {
    const std::string from = std::string(line.other) + "\r\n";
    const std::string to = std::string(line.native) + "\r\n";
    for (std::size_t at = 0; (at = stream.find(from, at)) != std::string::npos; at += to.size()) {
      stream.replace(at, from.size(), to);
    }
  }
  EXPECT_EQ(stream, expected.sink.bytes());
  EXPECT_EQ(expected.state.dayCount, 3);  // the log reaches every part of the window
}

// Native dated lines, and "pair A N B M" lines that export to two areas.
class PairFormat final : public LogFormat {
 public:
  LogLine readLine(std::string_view rawLine) override {
    if (rawLine.substr(0, 5) != "pair ") return native_->readLine(rawLine);
    char first[16] = {};
    char second[16] = {};
    int firstCount = 0;
    if (std::sscanf(std::string(rawLine).c_str(), "pair %15s %d %15s %d", first, &firstCount,
                    second, &secondCount_) != 4) {
      return {};
    }
    first_ = first;
    second_ = second;
    secondGiven_ = false;
    LogLine line;
    line.kind = LogLineKind::areaCounts;
    line.counts.area = first_;
    line.counts.exported = static_cast<Single>(firstCount);
    return line;
  }
  bool moreCounts(LogLine& line) override {
    if (secondGiven_) return false;
    secondGiven_ = true;
    line = LogLine{};
    line.kind = LogLineKind::areaCounts;
    line.counts.area = second_;
    line.counts.exported = static_cast<Single>(secondCount_);
    return true;
  }

 private:
  std::unique_ptr<LogFormat> native_ = nativeLogFormat(ScanTier::exactSteps);
  std::string first_;
  std::string second_;
  int secondCount_ = 0;
  bool secondGiven_ = true;
};

// The scan of `lines` read by `format`, into the redirected stream.
void scanWithFormat(ScanRun& run, const std::vector<std::string>& lines, LogFormat& format,
                    CountedFigure counted = CountedFigure::exported) {
  run.disk.addFile(logPath, joinLines(lines));
  ConsoleSetup setup;
  setup.keys = &run.keys;
  setup.clock = run.clock;
  setup.stream = &run.sink;
  run.console = std::make_unique<Console>(setup);
  run.console->clearScreen();
  scanLogFiles({LogFile{ConfiguredPath(logPath)}}, 7, run.state, *run.table, run.files,
               *run.console, run.warnings, format, counted);
}

// A tosser's lines carry their date on the line that holds the counts: the
// first of a new date opens it as a native dated line before it would, and
// the counts still add up; a line of several areas' counts adds to each.
TEST(LogScanner, CountsLinesThatOpenADateAndLinesOfSeveralAreas) {
  ScanRun expected;
  expected.run({"03-20-93 08:00 SBBSecho started", "MESSAGES EXPORTED : 9 IN OLD", "04-02-93 22:00",
                "MESSAGES EXPORTED : 3 IN NET", "MESSAGES EXPORTED : 4 IN NET", "04-06-93 22:00",
                "MESSAGES EXPORTED : 12 IN LOCAL.SYSOP", "MESSAGES EXPORTED : 1 IN NET"},
               7, true);
  ScanRun actual;
  const std::unique_ptr<LogFormat> sbbsecho = sbbsechoLogFormat();
  const std::string opening = "1993-04-02 22:00:00 Exported:     3 msgs    x -> NET";
  scanWithFormat(actual,
                 {"1993-03-20 08:00:00 SBBSecho started",
                  "1993-03-20 08:00:01 Exported:     9 msgs    x -> OLD", opening,
                  "1993-04-02 23:00:00 Exported:     4 msgs    x -> NET",
                  "1993-04-06 22:00:00 Exported:    12 msgs    x -> LOCAL.SYSOP",
                  "1993-04-06 22:00:01 Exported:     1 msgs    x -> NET"},
                 *sbbsecho);
  EXPECT_EQ(actual.state.startText, expected.state.startText);
  EXPECT_EQ(actual.state.endText, expected.state.endText);
  EXPECT_EQ(actual.state.dayCount, expected.state.dayCount);
  ASSERT_EQ(actual.state.areaCount, expected.state.areaCount);
  for (int slot = 1; slot <= static_cast<int>(expected.state.areaCount); ++slot) {
    SCOPED_TRACE(expected.slotName(slot));
    EXPECT_EQ(actual.slotName(slot), expected.slotName(slot));
    EXPECT_EQ(actual.table->slot(slot).sent, expected.table->slot(slot).sent);
    EXPECT_EQ(actual.table->slot(slot).firstDay, expected.table->slot(slot).firstDay);
  }
  // The line that opens 04-02 heads the status header and is echoed below it.
  const std::string stream = actual.sink.bytes();
  const std::size_t header = stream.find(opening + "\r\n");
  ASSERT_NE(header, std::string::npos);
  EXPECT_NE(stream.find(opening + "\r\n", header + 1), std::string::npos);

  // ENiGMA's packet lines hold several areas' imports, which add no area
  // (no export), beside an export line of its own.
  ScanRun packets;
  const std::unique_ptr<LogFormat> enigma = enigmaLogFormat();
  scanWithFormat(packets,
                 {R"j({"areaTag":"net","messagesExported":3,"time":"1993-04-05T12:00:00Z"})j",
                  R"j({"areaSuccess":{"net":2,"fsx_gen":5},"time":"1993-04-06T12:00:00Z"})j"},
                 *enigma);
  ASSERT_EQ(packets.state.areaCount, 1);
  EXPECT_EQ(packets.table->slot(1).sent, 3);
  EXPECT_EQ(packets.state.dayCount, 2);

  ScanRun pairs;
  PairFormat pairFormat;
  scanWithFormat(pairs, {"04-05-93 08:00", "pair NET 3 FSX_GEN 5", "pair FSX_GEN 1 NEW 2"},
                 pairFormat);
  ASSERT_EQ(pairs.state.areaCount, 3);
  EXPECT_EQ(pairs.slotName(2), "FSX_GEN ");
  EXPECT_EQ(pairs.table->slot(2).sent, 6);
  EXPECT_EQ(pairs.slotName(3), "NEW     ");
}

// The figure counted chooses the areas and their counts: a line that gives
// none of it adds no area.
TEST(LogScanner, TheFigureCountedIsWhatTheTableKeeps) {
  struct Area {
    std::string name;
    Single sent;
  };
  struct Case {
    CountedFigure counted;
    std::vector<Area> areas;
  };
  const Case cases[] = {
      {CountedFigure::exported, {{"NET     ", 3}}},
      {CountedFigure::imported, {{"FSX_GEN ", 5}, {"NET     ", 2}}},
      {CountedFigure::all, {{"NET     ", 5}, {"FSX_GEN ", 5}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.counted));
    ScanRun run;
    const std::unique_ptr<LogFormat> enigma = enigmaLogFormat();
    scanWithFormat(run,
                   {R"j({"areaTag":"net","messagesExported":3,"time":"1993-04-05T12:00:00Z"})j",
                    R"j({"areaSuccess":{"fsx_gen":5,"net":2},"time":"1993-04-06T12:00:00Z"})j"},
                   *enigma, test.counted);
    ASSERT_EQ(run.state.areaCount, static_cast<Single>(test.areas.size()));
    for (std::size_t n = 0; n < test.areas.size(); ++n) {
      EXPECT_EQ(run.slotName(static_cast<int>(n) + 1), test.areas[n].name);
      EXPECT_EQ(run.table->slot(static_cast<int>(n) + 1).sent, test.areas[n].sent);
    }
    EXPECT_EQ(run.state.dayCount, 2);
  }
}

long allocationsOfScan(int days) {
  ScanRun scan;
  const std::string log = joinLines(boardLog(days));
  scan.disk.addFile(logPath, log);
  ConsoleSetup setup;
  setup.keys = &scan.keys;
  setup.clock = scan.clock;
  setup.inputIsConsole = true;
  setup.outputIsConsole = true;
  Console console(setup);
  // Views small enough for lines to cross them in both logs.
  FileTable files(scan.disk, 8192);
  const std::vector<LogFile> logFiles = {LogFile{ConfiguredPath(logPath)}};
  const long before = allocationCount.load();
  scanLogFiles(logFiles, 60, scan.state, *scan.table, files, console, scan.warnings);
  const long taken = allocationCount.load() - before;
  EXPECT_EQ(scan.state.areaCount, 10);
  return taken;
}

TEST(LogScanner, SteadyStateTakesNoMemoryPerLine) {
  EXPECT_EQ(allocationsOfScan(40), allocationsOfScan(400));
}

}  // namespace
}  // namespace quorvex
