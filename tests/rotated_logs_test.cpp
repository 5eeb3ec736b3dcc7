// Whole runs on a board whose log is rotated: the copies that the window
// may begin in are read before the live log, and the run gives what one
// log of the same lines gives; copies that cannot be read, or that would
// count lines twice, are left out with a warning. Also the live log's
// unfinished last line and a byte 26 inside the log.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/gzipped.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

using ::testing::HasSubstr;

// Runs on 3 January 2027 with a window of 7 days: a line dated 12-28-26
// or earlier is older than the window.
ProgramOptions onTheDay(std::vector<std::string> arguments = {}) {
  ProgramOptions options;
  options.fakeDate = "2027-01-03";
  if (!arguments.empty()) {
    options.arguments = arguments.front();
    options.furtherArguments.assign(arguments.begin() + 1, arguments.end());
  }
  return options;
}

// The lines of a log's days, oldest first: the oldest opens the window
// from before it; the middle and newest lie inside it.
const std::string ancientDays = "12-01-26 06:00 Mail run\r\nMessages exported : 50 in ANCIENT\r\n";
const std::string oldestDays =
    "12-27-26 06:00 Mail run\r\nMessages exported : 1 in OLD\r\n"
    "12-28-26 06:00 Mail run\r\nMessages exported : 2 in OLD\r\n"
    "12-29-26 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
const std::string middleDays =
    "12-30-26 06:00 Mail run\r\nMessages exported : 4 in GENERAL\r\n"
    "12-31-26 06:00 Mail run\r\nMessages exported : 5 in NETMAIL\r\n";
const std::string newestDays = "01-02-27 06:00 Mail run\r\nMessages exported : 6 in GENERAL\r\n";

struct BoardFile {
  std::string name;
  std::string bytes;
};

struct BoardRun {
  ProgramRun run;
  std::string plain;
  std::string ansi;
  std::string unused;
};

BoardRun runBoard(const std::vector<BoardFile>& files, const ProgramOptions& options) {
  TempDirectory dir;
  std::filesystem::create_directory(dir.path() / "logs");
  dir.write("QUORVEX.CFG", configText("logs/mail.log", "B.TXT", "B.ANS", "7"));
  for (const BoardFile& file : files) dir.write("logs/" + file.name, file.bytes);
  BoardRun board;
  board.run = runProgram(dir.path(), options);
  if (board.run.exitStatus == 0) {
    board.plain = dir.read("B.TXT");
    board.ansi = dir.read("B.ANS");
    board.unused = dir.read("NOTUSED.LST");
  }
  return board;
}

std::string truncated(std::string bytes) {
  bytes.resize(bytes.size() - 12);
  return bytes;
}

TEST(RotatedLogs, TheCopiesTakenAreReadAsOneLogWithTheLiveOne) {
  struct Case {
    const char* name;
    std::vector<BoardFile> files;
    std::vector<std::string> arguments;
    std::string oneLog;  // the lines the run reads, as one file
    std::string warnings;
  };
  const std::string w = "quorvex: warning: logs/";
  const Case cases[] = {
      {"by number",
       {{"mail.log", newestDays},
        {"mail.log.1", middleDays},
        {"mail.log.2", oldestDays},
        {"mail.log.3", ancientDays}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"by number, gzipped",
       {{"mail.log", newestDays},
        {"mail.log.1", middleDays},
        {"mail.log.2.gz", gzipped(oldestDays)},
        {"mail.log.3.gz", gzipped(ancientDays)}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"by date",
       {{"mail.log", newestDays},
        {"mail.log-20270101", middleDays},
        {"mail.log-20261230.gz", gzipped(oldestDays)},
        {"mail.log-20261202", ancientDays}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"just rotated",
       {{"mail.log", ""},
        {"mail.log.1", middleDays + newestDays},
        {"mail.log.2.gz", gzipped(oldestDays)}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"the live log reaches past the window",
       {{"mail.log", oldestDays + middleDays + newestDays}, {"mail.log.1", ancientDays}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"a backup beside the copies",
       {{"mail.log", newestDays},
        {"mail.log.1", middleDays},
        {"mail.log-20270102", middleDays + newestDays}},
       {},
       middleDays + newestDays,
       w + "mail.log-20270102: its first dated line is not older than that of logs/mail.log.1: "
           "not read, as it is no rotated copy (a backup?)\n"},
      {"a copy compressed another way",
       {{"mail.log", newestDays},
        {"mail.log.1", middleDays},
        {"mail.log.2.xz",
         "\xfd"
         "7zXZ"},
        {"mail.log.3", oldestDays}},
       {},
       middleDays + newestDays,
       w + "mail.log.2.xz: compressed as .xz, which is not read: it and any older copies are "
           "left out\n"},
      {"a damaged gzip copy",
       {{"mail.log", newestDays},
        {"mail.log.1", middleDays},
        {"mail.log.2.gz", truncated(gzipped(oldestDays))},
        {"mail.log.3", oldestDays}},
       {},
       middleDays + newestDays,
       w + "mail.log.2.gz: damaged gzip data: the file ends inside its compressed data: it and "
           "any older copies are left out\n"},
      {"--no-rotated",
       {{"mail.log", newestDays}, {"mail.log.1", middleDays}},
       {"--no-rotated"},
       newestDays,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardRun rotated = runBoard(c.files, onTheDay(c.arguments));
    ASSERT_EQ(rotated.run.exitStatus, 0) << rotated.run.standardError;
    const BoardRun oneFile = runBoard({{"mail.log", c.oneLog}}, onTheDay({"--no-rotated"}));
    ASSERT_EQ(oneFile.run.exitStatus, 0);
    EXPECT_EQ(rotated.plain, oneFile.plain);
    EXPECT_EQ(rotated.ansi, oneFile.ansi);
    EXPECT_EQ(rotated.unused, oneFile.unused);
    EXPECT_EQ(rotated.run.standardOutput, oneFile.run.standardOutput);
    EXPECT_EQ(rotated.run.standardError, c.warnings);
  }
}

TEST(RotatedLogs, DiagnosticsNameTheCopyAndItsLine) {
  const std::string copy = oldestDays + "Messages exported : 1E99 in GENERAL\r\n";
  const BoardRun board =
      runBoard({{"mail.log", newestDays}, {"mail.log.1.gz", gzipped(copy)}}, onTheDay());
  EXPECT_EQ(board.run.exitStatus, 0);
  EXPECT_THAT(board.run.standardError,
              HasSubstr("quorvex: warning: logs/mail.log.1.gz line 7: export line not counted"));
}

// A copy is no live log: its last line without a line end is whole.
TEST(RotatedLogs, ACopysLastLineWithoutALineEndCounts) {
  const std::string copy = oldestDays + middleDays + "Messages exported : 7 in LINUX";
  const BoardRun board = runBoard({{"mail.log", newestDays}, {"mail.log.1", copy}}, onTheDay());
  EXPECT_EQ(board.run.exitStatus, 0);
  EXPECT_EQ(board.run.standardError, "");
  EXPECT_THAT(board.plain, HasSubstr("LINUX"));
}

TEST(RotatedLogs, AnOutputThatIsACopyReadIsRefused) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("mail.log", "B.TXT", "mail.log.1", "7"));
  dir.write("mail.log", newestDays);
  dir.write("mail.log.1", oldestDays);
  const ProgramRun run = runProgram(dir.path(), onTheDay());
  EXPECT_EQ(run.exitStatus, 55);
  EXPECT_THAT(
      run.standardError,
      HasSubstr("quorvex: mail.log.1 (QUORVEX.CFG line 8, " + (dir.path() / "mail.log.1").string() +
                "): File already open (it is a rotated copy of the log that the scan "
                "reads, QUORVEX.CFG line 6)\n"));
  EXPECT_EQ(dir.read("mail.log.1"), oldestDays);
  EXPECT_FALSE(dir.exists("B.TXT"));
}

// A board whose configuration names mail.log, holding log.
void writeLiveBoard(const TempDirectory& dir, const std::string& log) {
  dir.write("QUORVEX.CFG", configText("mail.log", "B.TXT", "B.ANS", "7"));
  dir.write("mail.log", log);
}

// The mail program may be writing the live log: its last line with no line
// end adds nothing yet, and the next run, with the line whole, counts it.
TEST(LiveLog, AnUnfinishedExportLineCountsOnceItIsWhole) {
  TempDirectory dir;
  const std::string log = newestDays + "Messages exported : 12 in LI";
  writeLiveBoard(dir, log);
  ProgramRun run = runProgram(dir.path(), onTheDay());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError,
            "quorvex: warning: mail.log line 3: last line has no line end yet: not counted\n");
  EXPECT_THAT(run.standardOutput, HasSubstr("Messages exported : 12 in LI"));
  EXPECT_THAT(dir.read("B.TXT"), ::testing::Not(HasSubstr("LI ")));

  dir.write("mail.log", log + "NUX\r\n");
  run = runProgram(dir.path(), onTheDay());
  EXPECT_EQ(run.standardError, "");
  EXPECT_THAT(dir.read("B.TXT"), HasSubstr("LINUX"));
}

// Other lines of a live log that end no run: an unfinished dated line
// still opens the window and heads the screen; a stray byte 26 ends
// nothing (the lines after it count, the first line holding one is named,
// the end mark says nothing); a line dated years ahead opens the window,
// and the operator is told.
TEST(LiveLog, LinesThatEndNoRunAreToldOf) {
  struct Case {
    const char* name;
    std::string log;
    std::string warnings;
    const char* file;  // where the piece shows: the stream or a bulletin
    std::string piece;
  };
  const Case cases[] = {
      {"an unfinished dated line", "01-03-27 06:00 Mail ru", "", nullptr, "Start -=> 01-03-27"},
      {"a byte 26 inside the log",
       newestDays + "garbage \x1a here\r\n\x1a\x1a\r\n" +
           "Messages exported : 4 in NETMAIL\r\n\x1a\r\n\x1a",
       "quorvex: warning: mail.log line 3: byte 26 inside the log read as a character\n", "B.TXT",
       "NETMAIL"},
      {"a window opened after today",
       "06-15-30 06:00 Mail run\r\nMessages exported : 4 in GENERAL\r\n",
       "quorvex: warning: mail.log line 1: the window opens at a line dated after today "
       "(01-03-2027), which the bulletins' period starts with\n",
       "B.TXT", "06-15-30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    writeLiveBoard(dir, c.log);
    const ProgramRun run = runProgram(dir.path(), onTheDay({"--no-rotated"}));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, c.warnings);
    EXPECT_THAT(c.file == nullptr ? run.standardOutput : dir.read(c.file), HasSubstr(c.piece));
  }
}

}  // namespace
}  // namespace quorvex::testing
