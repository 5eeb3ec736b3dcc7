// The whole run sequence in process, on the in-memory disk and the
// redirected screen stream: for what cannot be staged on a real disk in
// time (a missing configuration taken away or replaced by a directory by
// someone else between its creation and its opening for reading), and for
// the choices of the run's options: the further outputs (UTF-8 bulletin,
// page, JSON file) in their order, never over an input, a failure among
// them; the row limit and the excluded areas on both ways of reading the
// log; the JSON file against the bulletins figure by figure.
#include "run/run_sequence.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "basic/cp437.hpp"
#include "basic/utf8.hpp"
#include "bulletin/sauce_record.hpp"
#include "scan/scan_tier.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"
#include "testing/program_runner.hpp"

namespace quorvex {
namespace {

using ::testing::MatchesRegex;

const std::string configName = "C:\\BBS\\QUORVEX.CFG";
const std::string outputNames[] = {"C:\\BBS\\BULLETIN.TXT", "C:\\BBS\\BULLETIN.ANS",
                                   "C:\\BBS\\NOTUSED.LST"};

struct InProcessRun {
  int status = -1;
  std::string stream;
};

// Makes one run as the program's entry point does, with any failure
// reported at the end.
InProcessRun runOn(MemoryFileSystem& disk) {
  FileTable files(disk);
  StringSink screen;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  ScriptedKeys keys;
  Console console{ConsoleSetup{.stream = &screen, .keys = &keys, .clock = &clock}};
  auto record = std::make_unique<RunRecord>();
  InProcessRun run;
  run.status = runAndReport(files, console, *record);
  run.stream = screen.bytes();
  return run;
}

TEST(RunSequence, ConfigurationChangedAfterItsCreationEndsTheRunWhenItIsRead) {
  struct Case {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;
    std::string message;  // empty: the run ends without a report
    int status;
  };
  const Case cases[] = {
      {"left alone", [](MemoryFileSystem& disk) { disk.addFile(configName, "short\r\n"); }, "", 78},
      {"taken away", [](MemoryFileSystem& disk) { disk.removeEntry(configName); }, "File not found",
       53},
      {"replaced by a directory",
       [](MemoryFileSystem& disk) {
         disk.removeEntry(configName);
         disk.addDirectory(configName);
       },
       "Path/File access error", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    disk.setCurrentDirectory("BBS");
    int readOpenings = 0;
    disk.setOpenHook([&](std::string_view fullName, DiskAccess access) {
      // The first opening finds no file, which is then created.
      if (fullName == configName && access == DiskAccess::read && readOpenings++ == 1) {
        c.change(disk);
      }
    });
    const InProcessRun run = runOn(disk);
    EXPECT_EQ(readOpenings, 2);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(disk.openHandleCount(), 0U);
    if (c.message.empty()) {
      EXPECT_EQ(run.stream, "");
      EXPECT_EQ(disk.fileContents(configName), "short\r\n");
      continue;
    }
    // Nothing was shown before the report: the screen had not been cleared.
    EXPECT_THAT(run.stream, MatchesRegex("\r\n" + testing::reportLinePattern(c.message)));
    for (const std::string& name : outputNames) EXPECT_FALSE(disk.hasFile(name)) << name;
  }
}

// A board in memory: QUORVEX.CFG naming MAIL.LOG, BULLETIN.TXT and
// BULLETIN.ANS with a window of 8 days, run on 04-07-1993 with the options.
struct BoardRun {
  MemoryFileSystem disk;
  std::unique_ptr<RunRecord> record = std::make_unique<RunRecord>();
  std::string stream;
  int status = -1;

  BoardRun() { disk.setCurrentDirectory("BBS"); }

  void run(const std::string& log, const RunOptions& options) {
    disk.addFile(configName, testing::configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
    disk.addFile("C:\\BBS\\MAIL.LOG", log);
    FileTable files(disk);
    StringSink screen;
    FixedClock clock{CalendarDate{1993, 4, 7}};
    ScriptedKeys keys;
    Console console{ConsoleSetup{.stream = &screen, .keys = &keys, .clock = &clock}};
    record->options = options;
    status = runAndReport(files, console, *record);
    stream = screen.bytes();
  }
  std::string file(const std::string& name) const { return disk.fileContents("C:\\BBS\\" + name); }
  bool has(const std::string& name) const { return disk.hasFile("C:\\BBS\\" + name); }
};

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

// The rows of a bulletin: its lines between the four headings and the two
// closing lines.
std::vector<std::string> rowsOf(const std::string& bulletin) {
  std::vector<std::string> lines = linesOf(bulletin);
  if (lines.size() < 6) return {};
  return std::vector<std::string>(lines.begin() + 4, lines.end() - 2);
}

// Two dates; SYSOP's last export is on the first, so it is removed. A
// lower-case name is counted upper-cased.
const std::string boardLog =
    "04-01-93 Mail run\r\n"
    "Messages exported : 10 in GENERAL\r\n"
    "Messages exported : 5 in SYSOP\r\n"
    "Messages exported : 1 in netmail\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 20 in GENERAL\r\n"
    "Messages exported : 2 in netmail\r\n"
    "Messages exported : 2 in FIDO.LINUX.DEBIAN\r\n"
    "Messages exported : 0 in EMPTY\r\n";

const std::string removed = "This Conference Has Been Removed From Service";

std::string stars(int count) {
  return std::string(static_cast<std::size_t>(count), '*');
}

TEST(RunOptions, TopAndExcludeOnTheBulletins) {
  struct Case {
    const char* name;
    int top;
    std::vector<std::string> excludes;
    std::vector<std::string> rows;  // of the plain bulletin
    std::string unused;             // NOTUSED.LST
    int jsonAreas;                  // the JSON file keeps every area counted
  };
  const std::string emptyUnused =
      "EMPTY    has exported 0 messages for 8 days. As of 04-07-1993\r\n";
  const std::vector<std::string> everyRow = {
      "GENERAL      2 =    30 " + stars(37) + "(75%)", "SYSOP        2 =     5 " + removed,
      "NETMAIL      2 =     3 ***(7%)", "FIDO.LIN     1 =     2 **(5%)",
      "EMPTY        1 =     0 (0%)"};
  const Case cases[] = {
      {"every area", 0, {}, everyRow, emptyUnused, 5},
      // The shares stay those of all five areas.
      {"the top two", 2, {}, {everyRow[0], everyRow[1]}, emptyUnused, 5},
      {"the top past the end", 9, {}, everyRow, emptyUnused, 5},
      // Left out of the total: 35, so GENERAL has 85 % and 42 cells.
      {"a pattern in lower case",
       0,
       {"sys*"},
       {"GENERAL      2 =    30 " + stars(42) + "(85%)", "NETMAIL      2 =     3 ****(8%)",
        "FIDO.LIN     1 =     2 **(5%)", "EMPTY        1 =     0 (0%)"},
       emptyUnused,
       4},
      {"two patterns, one past the 8-character field",
       0,
       {"*MAIL", "fido.linux.*"},
       {"GENERAL      2 =    30 " + stars(42) + "(85%)", everyRow[1], everyRow[4]},
       emptyUnused,
       3},
      {"the field alone matches nothing", 0, {"FIDO.LIN"}, everyRow, emptyUnused, 5},
      {"excluded and the top one",
       1,
       {"?ENERAL", "S*"},
       {"NETMAIL      2 =     3 " + stars(30) + "(60%)"},
       emptyUnused,
       3},
      {"an unused area excluded",
       0,
       {"EMPTY"},
       {everyRow[0], everyRow[1], everyRow[2], everyRow[3]},
       "",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.top = c.top;
    options.excludes = c.excludes;
    options.outputPaths["utf8"] = "BULLETIN.UTF";
    options.outputPaths["json"] = "AREAS.JSN";
    BoardRun blocks;
    blocks.run(boardLog, options);
    ASSERT_EQ(blocks.status, 0);
    const std::vector<std::string> rows = rowsOf(blocks.file("BULLETIN.TXT"));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(rowsOf(blocks.file("BULLETIN.ANS")).size(), rows.size());
    EXPECT_EQ(rowsOf(blocks.file("BULLETIN.UTF")).size(), rows.size());
    EXPECT_EQ(blocks.file("NOTUSED.LST"), c.unused);
    EXPECT_EQ(nlohmann::json::parse(blocks.file("AREAS.JSN"))["areas"].size(),
              static_cast<std::size_t>(c.jsonAreas));
    // Excluded lines are still echoed.
    EXPECT_NE(blocks.stream.find("Messages exported : 5 in SYSOP\r\n"), std::string::npos);
    // The block path gives what the exact steps give, byte for byte.
    BoardRun exact;
    RunOptions exactOptions = options;
    exactOptions.scanTier = ScanTier::exactSteps;
    exact.run(boardLog, exactOptions);
    EXPECT_EQ(exact.stream, blocks.stream);
    for (const char* name : {"BULLETIN.TXT", "BULLETIN.ANS", "NOTUSED.LST", "BULLETIN.UTF"}) {
      EXPECT_EQ(exact.file(name), blocks.file(name)) << name;
    }
    // A pattern that matched no area is the one warning.
    const Warnings& warnings = exact.record->warnings;
    const bool matchesNothing = std::string_view(c.name) == "the field alone matches nothing";
    EXPECT_EQ(warnings.count(WarningKind::excludeMatchedNothing), matchesNothing ? 1 : 0);
    EXPECT_EQ(warnings.total(), warnings.count(WarningKind::excludeMatchedNothing));
  }
}

// Any further output that is the log or the configuration, under any
// spelling, ends the run before anything is written.
TEST(RunOptions, FurtherOutputsOverAnInputAreRefused) {
  for (const char* input : {"MAIL.LOG", "mail.log", "C:\\BBS\\QUORVEX.CFG"}) {
    for (int output = 0; output < 3; ++output) {
      SCOPED_TRACE(std::string(input) + " as output " + std::to_string(output));
      RunOptions options;
      options.outputPaths[output == 0 ? "utf8" : output == 1 ? "html" : "json"] = input;
      BoardRun board;
      board.run(boardLog, options);
      EXPECT_EQ(board.status, 55);
      EXPECT_THAT(board.stream,
                  MatchesRegex(".*" + testing::reportLinePattern("File already open")));
      EXPECT_FALSE(board.has("BULLETIN.TXT"));
      EXPECT_EQ(board.file("MAIL.LOG"), boardLog);
    }
  }
}

// The further outputs come after NOTUSED.LST, in the order UTF-8, page,
// JSON: a failure on one leaves those before it written, its own old file
// in place, and those after it not made.
TEST(RunOptions, AFailureOnAFurtherOutputEndsTheRunInItsPlace) {
  struct Case {
    const char* failing;
    std::vector<const char*> written;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"BULLETIN.UTF", {"NOTUSED.LST"}, {"AREAS.HTM", "AREAS.JSN"}},
      {"AREAS.HTM", {"NOTUSED.LST", "BULLETIN.UTF"}, {"AREAS.JSN"}},
      {"AREAS.JSN", {"NOTUSED.LST", "BULLETIN.UTF", "AREAS.HTM"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    BoardRun board;
    board.disk.addFile(std::string("C:\\BBS\\") + c.failing, "old\r\n");
    board.disk.setReadOnly(std::string("C:\\BBS\\") + c.failing);
    RunOptions options;
    options.outputPaths["utf8"] = "BULLETIN.UTF";
    options.outputPaths["html"] = "AREAS.HTM";
    options.outputPaths["json"] = "AREAS.JSN";
    board.run(boardLog, options);
    EXPECT_EQ(board.status, 75);  // Path/File access error
    EXPECT_EQ(board.file(c.failing), "old\r\n");
    for (const char* name : c.written) EXPECT_NE(board.file(name), "") << name;
    for (const char* name : c.absent) EXPECT_FALSE(board.has(name)) << name;
    EXPECT_EQ(board.disk.openHandleCount(), 0U);
  }
}

// Names with code page 437 letters, quotes, a backslash and control bytes:
// the JSON file read back gives, row by row, what the bulletin shows, with
// the whole name in UTF-8; SAUCE ends the ANSI bulletin with the run's date.
TEST(RunOptions, TheJsonFileAgreesWithTheBulletinFigureByFigure) {
  const std::string log =
      "04-01-93 Mail run\r\n"
      "Messages exported : 7 in CAF\x82_\xe1_LONG_NAME\r\n"
      "Messages exported : 3 in \"QUOTED\\\"\r\n"
      "Messages exported : 9 in ESC\x1b[2J\x7f\r\n"
      "04-07-93 Mail run\r\n"
      "Messages exported : 29 in TAB\tA\r\n"
      "Messages exported : 52 in TAB?A\r\n"
      "Messages exported : 0 in none\r\n";
  RunOptions options;
  options.outputPaths["json"] = "AREAS.JSN";
  options.sauce = true;
  BoardRun board;
  board.run(log, options);
  ASSERT_EQ(board.status, 0);
  const std::string text = board.file("AREAS.JSN");
  EXPECT_TRUE(isValidUtf8(text));
  const nlohmann::json json = nlohmann::json::parse(text);
  const std::vector<std::string> names = {
      "TAB?A", "TAB\tA", "ESC\x1b[2J\x7f", "CAF\u00e9_\u00df_LONG_NAME", "\"QUOTED\\\"", "NONE"};
  const std::vector<std::string> rows = rowsOf(board.file("BULLETIN.TXT"));
  ASSERT_EQ(rows.size(), names.size());
  ASSERT_EQ(json["areas"].size(), names.size());
  EXPECT_EQ(json["total_messages"], 100);
  EXPECT_EQ(json["day_count"], 2);
  EXPECT_EQ(json["first_date"], "1993-04-01");
  EXPECT_EQ(json["last_date"], "1993-04-07");
  EXPECT_EQ(json["window_days"], 8);
  EXPECT_EQ(json["generated"], "1993-04-07T00:00:00+00:00");
  EXPECT_EQ(json["warnings"], 0);
  EXPECT_EQ(json["unused_areas"], nlohmann::json::array({"NONE"}));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const nlohmann::json& area = json["areas"][i];
    const std::string& row = rows[i];
    EXPECT_EQ(area["rank"], i + 1);
    EXPECT_EQ(area["name"], names[i]);
    // The bulletin's field is the name's first 8 bytes with each control
    // byte as '?'; in UTF-8 it must begin the JSON name shown the same way.
    std::string field;
    appendUtf8OfCp437(field, trimRight(row.substr(0, 8)));
    EXPECT_TRUE(visibleText(area["name"].get<std::string>()).starts_with(field)) << field;
    EXPECT_EQ(area["days"], std::stoi(row.substr(9, 5)));
    EXPECT_EQ(area["messages"], std::stoi(row.substr(17, 5)));
    const bool removedRow = row.ends_with(removed);
    EXPECT_EQ(area["removed"], removedRow);
    if (!removedRow) {
      const std::size_t open = row.rfind('(');
      EXPECT_EQ(area["percent"], std::stoi(row.substr(open + 1, row.size() - open - 3)));
    }
  }
  // The exact share, 29 of 100, as the bulletin gives it.
  EXPECT_EQ(json["areas"][1]["percent"], 29);

  const std::string ansi = board.file("BULLETIN.ANS");
  ASSERT_GT(ansi.size(), sauceRecordSize);
  EXPECT_EQ(ansi.substr(ansi.size() - sauceRecordSize, 7), "SAUCE00");
  EXPECT_EQ(ansi.substr(ansi.size() - sauceRecordSize + 82, 8), "19930407");
  EXPECT_EQ(board.file("BULLETIN.TXT").find('\x1a'), std::string::npos);
}

}  // namespace
}  // namespace quorvex
