// Each tosser's log format on a table of its lines, read in order (the
// date of a line may come from the lines before it): every export, import
// and duplicate form, the totals lines that count nothing, lines of no
// form, and the dates; then the automatic choice and its near misses.
#include "scan/tosser_log_formats.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scan/day_counts.hpp"
#include "scan/day_number.hpp"
#include "scan/log_scanner.hpp"
#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// A line as the scan gets it: "-" for a plain line, "date MM-DD-YY" for a
// dated one, "TAG e=N i=N d=N" for an area's counts (with " date ..." when
// the line opens a date too), "refused" for a count out of range; the
// further areas of the same line follow after " | ".
std::string described(LogFormat& format, const LogLine& line) {
  std::string text;
  auto dateOf = [](const LogLine& read) { return "date " + std::string(read.date.dateText); };
  auto countsOf = [](const LogLine& read) {
    const AreaCounts& counts = read.counts;
    return std::string(counts.area) + " e=" + std::to_string(static_cast<long>(counts.exported)) +
           " i=" + std::to_string(static_cast<long>(counts.imported)) +
           " d=" + std::to_string(static_cast<long>(counts.duplicates));
  };
  switch (line.kind) {
    case LogLineKind::plain:
      return "-";
    case LogLineKind::dated:
      return dateOf(line);
    case LogLineKind::countsRefused:
      text = "refused";
      break;
    case LogLineKind::areaCounts:
      text = countsOf(line);
      break;
  }
  if (line.date.key > 1) text += " " + dateOf(line);
  LogLine further;
  while (format.moreCounts(further)) text += " | " + countsOf(further);
  return text;
}

struct Case {
  const char* line;
  const char* expected;
};

void expectReadings(LogFormat& format, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(described(format, format.readLine(c.line)), c.expected) << c.line;
  }
}

// hpt: the header dates, a toss and a scan block with their totals, the
// keys, lines of no form, and times that run past midnight.
std::vector<Case> hptLines() {
  return {
      {"1 12:00:01  Start tossing...", "-"},  // no header yet: no date
      {"4 12:00:09  echo area EARLY - 3 msgs", "EARLY e=0 i=3 d=0"},
      {"----------  Tue 05 Mar 2024, hpt/lnx 1.9 2024-03-02", "date 03-05-24"},
      {"1 12:00:01  Start tossing...", "-"},
      {"4 12:00:09  Statistics:", "-"},
      {"4 12:00:09     pkt's:     3      dupe:    4   passthru:    10   exported:   120", "-"},
      {"4 12:00:09  Areas summary:", "-"},
      {"4 12:00:09  dupe area DUPES - 4 msgs", "-"},
      {"4 12:00:09  netmail area NETMAIL - 1 msgs", "-"},
      {"4 12:00:09  echo area FIDONEWS - 12 msgs", "FIDONEWS e=0 i=12 d=0"},
      {"4 12:00:09  echo area ru.linux - 45 msgs", "RU.LINUX e=0 i=45 d=0"},
      {"1 12:00:09  End tossing", "-"},
      {"1 12:05:00  Start scanning...", "-"},
      {"4 12:05:00  Scanning area: FIDONEWS", "-"},
      {"D 12:05:01      exported:    3", "-"},
      {"E 12:05:01  echo area FIDONEWS - 2 msgs", "FIDONEWS e=2 i=0 d=0"},
      // Before 2002 the scan summary had key 4: the Start line decides.
      {"4 12:05:01  echo area OLDSCAN - 1 msgs", "OLDSCAN e=1 i=0 d=0"},
      {"5 12:07:00  Posting msg from 2:5020/1.0 -> All in area: RU.LINUX with subject: x", "-"},
      {"4 12:08:00  echo area BAD - x msgs", "-"},
      {"4 12:08:00  echo area BIG - 123456789 msgs", "refused"},
      {"4 12:08:00  echo area  - 3 msgs", "-"},
      {"", "-"},
      // The time goes back: past midnight, the next day (and the month's end).
      {"1 23:59:00  Start tossing...", "-"},
      {"4 00:00:10  echo area FIDONEWS - 1 msgs", "FIDONEWS e=0 i=1 d=0 date 03-06-24"},
      {"----------  Sun 31 Dec 2023, hpt/lnx 1.9", "date 12-31-23"},
      {"4 23:00:00  echo area A - 1 msgs", "A e=0 i=1 d=0"},
      {"4 01:00:00  echo area A - 1 msgs", "A e=0 i=1 d=0 date 01-01-24"},
      // A header of two-digit year, and one of a LogDateFormat.
      {"----------  Sat 15 Mar 03, hpt/w32 1.4.0-sta", "date 03-15-03"},
      {"--------------------- Tue 05 Mar 2024, hpt/lnx 1.9", "date 03-05-24"},
      {"4 2024-03-06 12:00:09 echo area FIDONEWS - 7 msgs", "FIDONEWS e=0 i=7 d=0 date 03-06-24"},
      {"----------  Tue 32 Mar 2024, hpt", "-"},
      {"-- Tue 05 Mar 2024 hpt", "-"},
  };
}

// sbbsecho: the area lines, the totals and both timestamps.
std::vector<Case> sbbsechoLines() {
  return {
      {"2024-03-05 12:00:06 FIDONEWS Duplicate message from Joe (1:123/456) to All, subject: x",
       "date 03-05-24"},
      {"2024-03-05 12:00:07 Imported:    12 msgs                    fido_fidonews <- FIDONEWS",
       "FIDONEWS e=0 i=12 d=0"},
      {"2024-03-05 12:00:07 Circular:     1 detected in FIDONEWS", "-"},
      {"2024-03-05 12:00:07 Duplicate:    3 detected in FIDONEWS", "FIDONEWS e=0 i=0 d=3"},
      {"2024-03-05 12:00:07 Imported:    57 msgs total", "-"},
      {"2024-03-05 12:00:09 Exported:     2 msgs                    fido_fidonews -> FIDONEWS",
       "FIDONEWS e=2 i=0 d=0"},
      {"2024-03-05 12:00:09 Exported:     2 msgs total", "-"},
      {"2024-03-05 12:00:09 Exported:     2 msgs    fido_x <- WRONGWAY", "-"},
      {"2024-03-05 12:00:09 Exported:     2 msgs    a -> b -> LAST", "LAST e=2 i=0 d=0"},
      {"2024-03-05 12:00:09 Exported:     2 msgs    fido_x ->  TWOBLANKS", "-"},
      {"2024-03-05 12:00:09 Exported:     2 msgs -> NOCODE", "-"},
      {"2024-03-05 12:00:10 SBBSecho (PID 4242) exiting with error level 0, "
       "EchoMail(57 imported, 2 exported)",
       "-"},
      {"2024-03-05 12:00:11 Re-tossed (moved) 3 messages successfully from the bad-echo area", "-"},
      {"2024-03-06 00:00:01 Exported: 12345678 msgs    fido_x -> BIG", "refused date 03-06-24"},
      {"2024-03-06 00:00:02 Exported:     2 msgs    fido_x -> TWO WORDS", "-"},
      {"2022-11-01 12:00:07 Imported:    12 msgs    fido_fidonews <- FIDONEWS",
       "FIDONEWS e=0 i=12 d=0 date 11-01-22"},
      // Before 2016: MM/DD/YY, and a narrower code column.
      {"03/05/15 12:00:07 Imported:    12 msgs fidonews <- FIDONEWS",
       "FIDONEWS e=0 i=12 d=0 date 03-05-15"},
      {"03/05/15 12:00:08 Exported:     1 msgs fidonews -> FIDONEWS", "FIDONEWS e=1 i=0 d=0"},
      {"13/05/15 12:00:08 Exported:     1 msgs fidonews -> FIDONEWS", "-"},
      {"2024-03-05 1200:09 Exported:     2 msgs    fido_x -> X", "-"},
      {"Exported:     2 msgs    fido_x -> X", "-"},
  };
}

// Squish, read on 3 January 2025: the toss and scan passes, another
// program's lines, and dates of the year before today.
std::vector<Case> squishLines() {
  return {
      // December is of the year before today's January.
      {"+ 30 Dec 12:00:07 SQSH Begin, Squish/Linux v1.12.0 BETA (mem=512K)", "date 12-30-24"},
      {"# 30 Dec 12:00:07 SQSH Tossing msgs from /fido/inbound (secure)", "-"},
      {"* 30 Dec 12:00:07 SQSH  00000abc.pkt, 03/05/24, 11:59:30, by fe 1.09", "-"},
      {": 30 Dec 12:00:07 SQSH    FIDONEWS       (Toss=0012)", "FIDONEWS e=0 i=12 d=0"},
      {": 30 Dec 12:00:07 SQSH    RU.LINUX       (Toss=0045  Sent=0090)", "RU.LINUX e=0 i=45 d=0"},
      {": 30 Dec 12:00:07 SQSH    FIDONEWS       (Toss=0010  Sent=0020  Dupe=0002)",
       "FIDONEWS e=0 i=10 d=2"},
      {": 30 Dec 12:00:07 SQSH    COMP.OS.LINUX.MISC (Toss=0007)",
       "COMP.OS.LINUX.MISC e=0 i=7 d=0"},
      {"# 30 Dec 12:00:07 SQSH Scanning messages", "-"},
      {": 30 Dec 12:00:07 SQSH    FIDONEWS       (Toss=0000  Sent=0003)", "FIDONEWS e=3 i=0 d=0"},
      {": 30 Dec 12:00:07 SQSH   Packed=2  NotSent=0", "-"},
      {": 30 Dec 12:00:07 SQSH   Sent/killed #12 (dest=1:2/3)", "-"},
      {"+ 30 Dec 12:00:07 SQSH End.  Toss=57 (19/s), sent=113 (37/s), mem=420K", "-"},
      // Another program's line in the same file yields its date only.
      {": 02 Jan 08:00:00 BINK    FIDONEWS       (Toss=0012)", "date 01-02-25"},
      {"# 03 Jan 08:00:00 SQSH Tossing msgs from /fido/inbound", "date 01-03-25"},
      {": 03 Jan 08:00:01 SQSH    FIDONEWS       (Toss=65535  Sent=0001)",
       "FIDONEWS e=0 i=65535 d=0"},
      {": 03 Jan 08:00:01 SQSH    FIDONEWS       (Toss=12345678)", "refused"},
      {": 03 Jan 08:00:01 SQSH    FIDONEWS       (Toss=0001", "-"},
      // A date after today is of the year before.
      {"+ 04 Jan 08:00:00 SQSH Begin", "date 01-04-24"},
      {"+ 31 Feb 08:00:00 SQSH Begin", "-"},
      {"+ 05 Mrz 08:00:00 SQSH Begin", "-"},
  };
}

// CrashMail II: the export lines, the toss results and the totals.
std::vector<Case> crashmailLines() {
  return {
      {"- 31-Dec-24 23:59:07 CrashMail II 1.7 started successfully!", "date 12-31-24"},
      {"^ 31-Dec-24 23:59:07 Tossing files in /fido/inbound...", "-"},
      {"! 31-Dec-24 23:59:07 Duplicate message in FIDONEWS", "-"},
      {"= 31-Dec-24 23:59:07 Area FIDONEWS -- 12 messages (3 dupes)", "FIDONEWS e=0 i=12 d=3"},
      {"= 31-Dec-24 23:59:07 Area RU.LINUX -- 45 messages", "RU.LINUX e=0 i=45 d=0"},
      {"= 31-Dec-24 23:59:07  Total ->     Read messages:     60     Written messages:     57",
       "-"},
      {"= 31-Dec-24 23:59:07 Imported -> Imported messages:     57      Routed netmails:      "
       "0",
       "-"},
      {"= 31-Dec-24 23:59:07      Bad ->      Bad messages:      0   Duplicate messages:      "
       "3",
       "-"},
      {"^ 01-Jan-25 00:00:01 Scanning all areas for messages to export", "date 01-01-25"},
      {"= 01-Jan-25 00:00:01 Exporting message #118 from \"Sysop\" to \"All\" in FIDONEWS",
       "FIDONEWS e=1 i=0 d=0"},
      // Names may hold the words that end the line.
      {"= 01-Jan-25 00:00:01   Exporting message #119 from \"A\" to \"B\" in C\" in fidonews",
       "FIDONEWS e=1 i=0 d=0"},
      {"= 01-Jan-25 00:00:01 Exporting message #120 from \"Sysop\" to \"Joe\" at 2:200/1", "-"},
      {"= 01-Jan-25 00:00:01 2 messages exported", "-"},
      // Lines of a real CrashMail II 1.7 run at LOGLEVEL 4: the date in a
      // Tossing line is the packet's; the dupes moved to BAD are its toss.
      {"D 01-Jan-25 00:00:01 Scanning area NETMAIL", "-"},
      {"^ 01-Jan-25 00:00:01 Tossing 348fda00.pkt (0K) from 2:5020/1.0 (31-Dec-24 23:58:10) / "
       "4d",
       "-"},
      {"= 01-Jan-25 00:00:01 Area LINUX.TALK -- 0 messages (1 dupes)", "LINUX.TALK e=0 i=0 d=1"},
      {"= 01-Jan-25 00:00:01 Area BAD -- 1 messages", "BAD e=0 i=1 d=0"},
      {"= 01-Jan-25 00:00:01 Exporting message #2 from \"Sysop\" to \"Joe \"in\" X\" at 2:5020/1",
       "-"},
      {"! 01-Jan-25 00:00:01 No routing configured for 2:5020/1.0 - message lost", "-"},
      {"= 01-Jan-25 00:00:01 Sending 34a4e800.pkt unpacked to 2:5020/1.0", "-"},
      {"= 01-Jan-25 00:00:01 1 message exported", "-"},
      {"= 01-Jan-25 00:00:01 No messages exported", "-"},
      {"= 01-Jan-25 00:00:01 Rescanned 4 messages", "-"},
      {"= 01-Jan-25 00:00:01 Area FIDONEWS -- 12 messages (x dupes)", "-"},
      {"= 01-Jan-25 00:00:01 Area BIG -- 123456789 messages", "refused"},
      {"- 01-Jan-25 00:00:02 CrashMail end", "-"},
      {"- 32-Jan-25 00:00:02 CrashMail end", "-"},
      {"- 01-Jan-2025 00:00:02 CrashMail end", "-"},
  };
}

// ENiGMA in JST-9: export and packet lines, lines of no form, and UTC
// times on the other side of midnight in local time.
std::vector<Case> enigmaLines() {
  return {
      {R"j({"name":"ENiGMA½","level":30,"msg":"Performing scheduled message scan/export...","time":"2024-03-04T23:30:00.000Z","v":0})j",
       "date 03-05-24"},
      {R"j({"name":"ENiGMA½","level":30,"packetPath":"/in/0a1b2c3d.pkt","areaSuccess":{"fsx_gen":12,"fsx_mys":3},"areaDuplicates":{"fsx_gen":2},"areaFail":{},"skipCount":0,"msg":"Packet 0a1b2c3d.pkt imported with 15 new message(s), 2 duplicate(s) skipped","time":"2024-03-05T12:00:07.123Z","v":0})j",
       "FSX_GEN e=0 i=12 d=2 | FSX_MYS e=0 i=3 d=0"},
      {R"j({"name":"ENiGMA½","level":30,"area":"fsx_gen","subject":"\"time\":\"2030-01-01T00:00:00Z\"","msg":"Skipping duplicate message","time":"2024-03-05T12:00:06.900Z","v":0})j",
       "-"},
      {R"j({"name":"ENiGMA½","level":30,"areaTag":"fsx_gen","messagesExported":2,"newLastScanId":5512,"msg":"Export complete","time":"2024-03-05T12:30:00.045Z","v":0})j",
       "FSX_GEN e=2 i=0 d=0"},
      {R"j({"name":"ENiGMA½","level":30,"uuid":"9a2e","subject":"Hi all","type":"EchoMail","msg":"Message exported","time":"2024-03-05T12:31:10.002Z","v":0})j",
       "-"},
      {R"j({"name":"ENiGMA½","level":30,"tic":"/in/abc.tic","area":"fsx_files","msg":"TIC imported","time":"2024-03-05T12:32:00.000Z","v":0})j",
       "-"},
      {R"j({"level":40,"areaSuccess":{"fsx_gen":1},"areaFail":{"fsx_gen":1},"msg":"Packet x.pkt import reported 1 error(s)","time":"2024-03-05T15:00:00.000Z"})j",
       "FSX_GEN e=0 i=1 d=0 date 03-06-24"},
      {R"j({"level":30,"areaTag":"fsx_gen","messagesExported":12345678,"time":"2024-03-05T15:00:00Z"})j",
       "refused"},
      {R"j({"level":30,"areaTag":"fsx_gen","messagesExported":-1,"time":"2024-03-05T15:00:00Z"})j",
       "-"},
      {R"j({"level":30,"areaTag":"fsx_gen","messagesExported":2,"time":"2024-03-05T15:00:00Z")j",
       "-"},
      {R"j({"level":30,"areaTag":"fsx_gen","messagesExported":2,"time":"2024-03-05T15:00:00Z",})j",
       "-"},
      {R"j({"areaSuccess":{"two words":1,"":2,"ok":3},"time":"2024-03-05T15:00:00Z"})j",
       "OK e=0 i=3 d=0"},
      {R"j({"level":30,"msg":"no time here"})j", "-"},
      {R"j({"level":30,"time":"2024-02-30T15:00:00Z"})j", "-"},
      {"2024-03-05T15:00:00Z not json", "-"},
      // The object's own fields as the parsed object holds them: the last
      // of a name given twice, the areas in the order of their names.
      {R"j({"areaSuccess":{"zz":1,"aa":2,"zz":3,"in":{"x":1}},"areaDuplicates":{"mm":1,"aa":4},"time":"2024-03-05T15:00:00Z"})j",
       "AA e=0 i=2 d=4 | ZZ e=0 i=3 d=0 | MM e=0 i=0 d=1"},
      {R"j({"areaSuccess":{"aa":1},"areaSuccess":[2],"time":"2024-03-05T15:00:00Z"})j", "-"},
      {R"j({"areaTag":"x","areaTag":7,"messagesExported":2,"time":"2024-03-05T15:00:00Z"})j", "-"},
      // Only the object's own "time" dates a line, and only a line of JSON.
      {R"j({"msg":"x","inner":{"time":"2024-03-07T00:00:00Z"},"v":0})j", "-"},
      {R"j({"msg":"x","time":"2024-03-07T00:00:00Z",})j", "-"},
      {R"j({"msg":"x", "time" : "2024-03-07T00:00:00Z"})j", "date 03-07-24"},
      {R"j({"msg":"x","time":"2024-03-07T01:00:00Z"})j", "-"},
      {R"j({"msg":"x","time":"2024-03-07T01:00:00Z","time":"2024-03-08T01:00:00Z"})j",
       "date 03-08-24"},
  };
}

TEST(HptLogFormat, HeaderDatesTossAndScanBlocksAndTotals) {
  const std::unique_ptr<LogFormat> format = hptLogFormat();
  expectReadings(*format, hptLines());
}

TEST(SbbsechoLogFormat, AreaLinesTotalsAndBothTimestamps) {
  const std::unique_ptr<LogFormat> format = sbbsechoLogFormat();
  expectReadings(*format, sbbsechoLines());
}

TEST(SquishLogFormat, TossAndScanPassesAndTheYearBeforeToday) {
  const std::unique_ptr<LogFormat> format = squishLogFormat(CalendarDate{2025, 1, 3});
  expectReadings(*format, squishLines());
  // 29 February goes back to the last leap year.
  const std::unique_ptr<LogFormat> leap = squishLogFormat(CalendarDate{2027, 3, 1});
  expectReadings(*leap, {{"+ 29 Feb 08:00:00 SQSH Begin", "date 02-29-24"}});
}

TEST(CrashmailLogFormat, ExportLinesTossResultsAndTotals) {
  const std::unique_ptr<LogFormat> format = crashmailLogFormat();
  expectReadings(*format, crashmailLines());
  EXPECT_EQ(format->warningOfLog(), "");
  // Below LOGLEVEL 4 only the run totals report exports.
  const std::unique_ptr<LogFormat> quiet = crashmailLogFormat();
  expectReadings(*quiet, {{"= 01-Jan-25 00:00:01 2 messages exported", "date 01-01-25"},
                          {"= 01-Jan-25 00:00:01 1 message exported", "-"},
                          {"= 01-Jan-25 00:00:01 No messages exported", "-"}});
  EXPECT_EQ(quiet->warningOfLog(),
            "CrashMail logged 3 messages exported but no \"Exporting message\" line: set "
            "LOGLEVEL 4 to count them per area");
  quiet->startAgain();
  EXPECT_EQ(quiet->warningOfLog(), "");
}

TEST(EnigmaLogFormat, ExportAndPacketLinesInLocalDates) {
  // UTC 23:30 on the 4th is the 5th nine hours east; 00:10 UTC on the 6th
  // is still the 5th five hours west (zones written out, so that no zone
  // database is needed).
  const char* const zone = std::getenv("TZ");
  const std::string savedZone = zone != nullptr ? zone : "";
  setenv("TZ", "JST-9", 1);
  tzset();
  {
    const std::unique_ptr<LogFormat> format = enigmaLogFormat();
    expectReadings(*format, enigmaLines());
  }
  setenv("TZ", "EST5", 1);
  tzset();
  {
    const std::unique_ptr<LogFormat> format = enigmaLogFormat();
    expectReadings(
        *format,
        {
            {R"j({"level":30,"areaTag":"fsx_gen","messagesExported":1,"time":"2024-03-06T00:10:00.000Z"})j",
             "FSX_GEN e=1 i=0 d=0 date 03-05-24"},
            {R"j({"level":30,"msg":"x","time":"2024-03-06T05:10:00.000Z"})j", "date 03-06-24"},
        });
  }
  if (zone != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The block path of each format against its reading alone (the exact
// steps): the same stream, screen, state, table (its figures too),
// warnings and days counted.
struct RecordedDays final : DaySink {
  std::vector<ScannedDay> days;
  void addDay(const ScannedDay& day) override { days.push_back(day); }
  void dropDays() override { days.clear(); }
};

struct ScanOutcome {
  std::optional<FailureCode> failure;
  ScanState state;
  std::string table;
  std::string stream;
  ScreenState screen;
  std::string warnings;
  RecordedDays days;
};

ScanOutcome scanLog(LogFormat& format, const std::string& log, CalendarDate today, Single days,
                    bool redirected, bool keysUsedUp, std::size_t readView, bool countDays,
                    CountedFigure figure) {
  MemoryFileSystem disk;
  disk.addFile("C:\\MAIL.LOG", log);
  FileTable files(disk, readView);
  FixedClock clock(today);
  ScriptedKeys keys({Text("x")}, keysUsedUp);
  StringSink sink;
  ConsoleSetup setup;
  setup.keys = &keys;
  setup.clock = &clock;
  if (redirected) setup.stream = &sink;
  Console console(setup);
  ScanOutcome outcome;
  Warnings warnings;
  AreaTable table;
  table.recordsFigures = true;
  const Text todayText = console.currentDateText();
  DayCounter counter(outcome.days, todayDayNumber(todayText), std::string(todayText),
                     &table.exclusions);
  outcome.failure = testing::failureCodeOf([&] {
    scanLogFiles({LogFile{ConfiguredPath("MAIL.LOG")}}, days, outcome.state, table, files, console,
                 warnings, format, figure, countDays ? &counter : nullptr);
  });
  for (int slot = 1; slot <= areaSlots; ++slot) {
    const AreaRecord& record = table.slot(slot);
    if (fieldText(record.name).front() == '\0') continue;  // unused
    outcome.table += std::string(fieldText(record.name)) + " " + std::to_string(record.sent) + " " +
                     std::to_string(record.firstDay) + " " + std::to_string(record.lastDay) + " " +
                     std::to_string(record.figures.imported) + " " +
                     std::to_string(record.figures.duplicates) + "\n";
  }
  outcome.stream = sink.bytes();
  outcome.screen = console.screen();
  outcome.warnings = warnings.text();
  return outcome;
}

void expectSameScan(const ScanOutcome& expected, const ScanOutcome& actual) {
  ASSERT_EQ(expected.failure, actual.failure);
  ASSERT_EQ(expected.stream, actual.stream);
  ASSERT_EQ(expected.warnings, actual.warnings);
  ASSERT_EQ(expected.table, actual.table);
  ASSERT_EQ(expected.days.days, actual.days.days);
  ASSERT_EQ(expected.state.startText, actual.state.startText);
  ASSERT_EQ(expected.state.endText, actual.state.endText);
  ASSERT_EQ(expected.state.dayCount, actual.state.dayCount);
  ASSERT_EQ(expected.state.areaCount, actual.state.areaCount);
  ASSERT_EQ(expected.state.skipping, actual.state.skipping);
  ASSERT_EQ(expected.state.stoppedByKey, actual.state.stoppedByKey);
  ASSERT_EQ(expected.screen.printRow, actual.screen.printRow);
  ASSERT_EQ(expected.screen.printColumn, actual.screen.printColumn);
  for (int row = 1; row <= expected.screen.rows; ++row) {
    ASSERT_EQ(expected.screen.rowText(row), actual.screen.rowText(row)) << "row " << row;
  }
}

// The time zone of the process for one scope.
class ZoneForTest {
 public:
  explicit ZoneForTest(const char* zone) {
    const char* const saved = std::getenv("TZ");
    if (saved != nullptr) saved_ = saved;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneForTest() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneForTest(const ZoneForTest&) = delete;
  ZoneForTest& operator=(const ZoneForTest&) = delete;

 private:
  std::optional<std::string> saved_;
};

struct FormatUnderTest {
  const char* name;
  std::function<std::unique_ptr<LogFormat>(ScanTier)> make;
  std::vector<Case> lines;
  CalendarDate today;  // of the clock, near the table's dates
};

std::vector<FormatUnderTest> formatsUnderTest() {
  return {
      {"hpt", [](ScanTier tier) { return hptLogFormat(tier); }, hptLines(), {2024, 3, 7}},
      {"sbbsecho",
       [](ScanTier tier) { return sbbsechoLogFormat(tier); },
       sbbsechoLines(),
       {2024, 3, 7}},
      {"squish",
       [](ScanTier tier) {
         return squishLogFormat({2025, 1, 3}, tier);
       },
       squishLines(),
       {2025, 1, 3}},
      {"crashmail",
       [](ScanTier tier) { return crashmailLogFormat(tier); },
       crashmailLines(),
       {2025, 1, 1}},
      {"enigma", [](ScanTier tier) { return enigmaLogFormat(tier); }, enigmaLines(), {2024, 3, 7}},
  };
}

TEST(TosserBlockPath, LeavesWhatTheReadingAloneLeaves) {
  // Each format's table in order, then random logs of its lines with
  // every line end, some bytes damaged (NUL, byte 26, a lone CR, a line
  // cut), and a line as long as the longest string, through read views
  // that lines cross; windows that open early, late or never; the stream
  // or the screen; keys used up (where the block path takes lines) or
  // waiting; each figure counted, with and without a history's days.
  const ZoneForTest zone("JST-9");
  const char* const lineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  int blockRuns = 0;
  for (const FormatUnderTest& format : formatsUnderTest()) {
    SCOPED_TRACE(format.name);
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 random(seed);
      std::string log;
      const std::size_t size = seed == 0 ? 0 : 2000 + random() % 30000;
      for (const Case& c : format.lines) log += std::string(c.line) + "\r\n";
      while (log.size() < size) {
        log += format.lines[random() % format.lines.size()].line;
        log += lineEnds[random() % std::size(lineEnds)];
      }
      if (seed % 3 == 1) {
        for (int i = 0; i < 4; ++i) {
          static const char damage[] = {'\0', '\x1a', '\r', '\n', ' ', '9'};
          log[random() % log.size()] = damage[random() % sizeof damage];
        }
      }
      if (seed % 10 == 7) {
        log.insert(log.find('\n', random() % log.size()) + 1,
                   std::string(maxTextLength - 1 + random() % 3, 'W') + "\r\n");
      }
      const std::size_t readView = seed % 10 == 7 ? 65536 : 512 + random() % 8192;
      const Single days = std::array<Single, 3>{2.0F, 6.0F, 5000.0F}[seed % 3];
      const bool keysUsedUp = seed % 5 != 4;
      for (const bool redirected : {true, false}) {
        const std::unique_ptr<LogFormat> exact = format.make(ScanTier::exactSteps);
        const std::unique_ptr<LogFormat> blocks = format.make(ScanTier::plainBlocks);
        const bool countDays = seed % 2 == 0;
        const CountedFigure figure = std::array<CountedFigure, 3>{
            CountedFigure::all, CountedFigure::exported, CountedFigure::imported}[seed / 3 % 3];
        const ScanOutcome expected = scanLog(*exact, log, format.today, days, redirected,
                                             keysUsedUp, readView, countDays, figure);
        expectSameScan(expected, scanLog(*blocks, log, format.today, days, redirected, keysUsedUp,
                                         readView, countDays, figure));
        blockRuns += redirected && keysUsedUp ? 1 : 0;
      }
    }
  }
  EXPECT_GT(blockRuns, 100);
}

TEST(TosserLogFormats, AFormatStartedAgainForgetsTheDatesItGave) {
  const std::unique_ptr<LogFormat> format = hptLogFormat();
  expectReadings(*format, {{"----------  Tue 05 Mar 2024, hpt", "date 03-05-24"}});
  format->startAgain();
  expectReadings(*format, {{"4 12:00:09  echo area A - 1 msgs", "A e=0 i=1 d=0"},
                           {"----------  Tue 05 Mar 2024, hpt", "date 03-05-24"}});
}

TEST(LogFormatNames, EachNameAndBack) {
  for (const char* name : {"native", "hpt", "sbbsecho", "squish", "crashmail", "enigma"}) {
    const std::optional<LogFormatName> format = logFormatNamed(name);
    ASSERT_TRUE(format) << name;
    EXPECT_EQ(nameOf(*format), name);
  }
  EXPECT_FALSE(logFormatNamed("auto"));
  EXPECT_FALSE(logFormatNamed("HPT"));
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

LogFormatName chosenFor(const std::vector<std::string_view>& lines) {
  return chooseLogFormat(lines, CalendarDate{2024, 3, 10});
}

TEST(ChooseLogFormat, EachTosserByItsMark) {
  struct Marked {
    std::vector<std::string_view> lines;
    LogFormatName expected;
  };
  const std::vector<Marked> cases = {
      {{"", "----------  Tue 05 Mar 2024, hpt/lnx 1.9", "1 12:00:01  Start tossing..."},
       LogFormatName::hpt},
      // A log rotated inside a session: its area lines are the mark.
      {{"4 12:00:09  Areas summary:", "4 12:00:09  echo area FIDONEWS - 12 msgs"},
       LogFormatName::hpt},
      {{"+ 05 Mar 12:00:07 SQSH Begin, Squish/Linux v1.12.0"}, LogFormatName::squish},
      {{"- 05-Mar-24 12:00:07 CrashMail II 1.7 started successfully!"}, LogFormatName::crashmail},
      {{R"j({"name":"ENiGMA½","level":30,"msg":"x","time":"2024-03-05T12:00:07.123Z","v":0})j"},
       LogFormatName::enigma},
  };
  for (const Marked& c : cases) {
    EXPECT_EQ(nameOf(chosenFor(c.lines)), nameOf(c.expected)) << c.lines.back();
  }
}

// A native log is never read another way: one native dated line among the
// first lines decides, whatever the others resemble; and a log that shows
// no tosser's mark is native.
TEST(ChooseLogFormat, NearMissesAreNative) {
  const std::vector<std::vector<std::string_view>> logs = {
      {},
      {"", "", "   "},
      {"\x1a\x01garbage", "03-05-24 12:00 Mail run started"},
      {"4 12:00:09  echo area FIDONEWS - 12 msgs", "03-05-24 12:00 Mail run started"},
      {"----------  Tue 05 Mar 2024, hpt/lnx 1.9", "03-05-24 12:00 Mail run started"},
      {"+ 05 Mar 12:00:07 SQSH Begin", "", "03-05-24 12:00 poll"},
      {R"j({"time":"2024-03-05T12:00:07.123Z"})j", "03-05-1993 12:00 poll"},
      {"- 05-Mar-24 12:00:07 CrashMail II 1.7 started", "03-05-24"},
      {"Messages exported : 3 in FIDONEWS", "  tossing inbound"},
      // Lines of a tosser's look that its reading does not take.
      {"----------  Tue 35 Mar 2024, hpt", "4 12:00:09  echo area X - y msgs"},
      {"+ 05 Mrz 12:00:07 SQSH Begin", "{\"time\":\"yesterday\"}", "- 05-Mar-2024 12:00"},
      // sbbsecho's stamps, new and old, and hpt's times from HH:M2:SS on,
      // read as native dated lines.
      {"----------  Tue 05 Mar 2024, hpt/lnx 1.9", "1 12:05:00  Start scanning..."},
      {"2024-03-05 12:00:07 Imported:    12 msgs    fido_fidonews <- FIDONEWS"},
      {"03/05/15 12:00:07 Imported:    12 msgs fidonews <- FIDONEWS"},
  };
  for (const std::vector<std::string_view>& lines : logs) {
    EXPECT_EQ(nameOf(chosenFor(lines)), "native") << (lines.empty() ? "" : lines.front());
  }
  // Only the first lines are looked at.
  std::vector<std::string_view> late(linesLookedAt, "  tossing inbound");
  late.push_back("----------  Tue 05 Mar 2024, hpt/lnx 1.9");
  EXPECT_EQ(nameOf(chosenFor(late)), "native");
}

}  // namespace
}  // namespace quorvex
