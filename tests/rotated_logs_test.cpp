// Whole runs on a board whose log is rotated: the copies that the window
// may begin in are read before the live log, and the run produces what
// one log of the same lines produces; copies that cannot be read, or that would
// count lines twice, are left out with a warning. Also the live log's
// unfinished last line and a byte 26 inside the log.
#include <sys/stat.h>

#include <cstdint>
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
    "12-31-26 06:00 Mail run\r\nMessages exported : 5 in NETMAIL\r\n"
    "01-01-27 06:00 Mail run\r\n";
const std::string newestDays = "01-02-27 06:00 Mail run\r\nMessages exported : 6 in GENERAL\r\n";

// An entry of the log's directory: a file, or an entry named like a copy
// that is not a file.
enum class Entry : std::uint8_t { file, directory, danglingLink, fifo };

struct BoardFile {
  std::string name;
  std::string bytes;
  Entry kind = Entry::file;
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
  for (const BoardFile& file : files) {
    const std::filesystem::path path = dir.path() / "logs" / file.name;
    switch (file.kind) {
      case Entry::file:
        dir.write("logs/" + file.name, file.bytes);
        break;
      case Entry::directory:
        std::filesystem::create_directory(path);
        break;
      case Entry::danglingLink:
        std::filesystem::create_symlink("gone", path);
        break;
      case Entry::fifo:
        ::mkfifo(path.c_str(), 0600);
        break;
    }
  }
  BoardRun board;
  board.run = runProgram(dir.path(), options);
  if (board.run.exitStatus == 0) {
    board.plain = dir.read("B.TXT");
    board.ansi = dir.read("B.ANS");
    board.unused = dir.read("NOTUSED.LST");
  }
  return board;
}

std::string truncated(std::string bytes, std::size_t cut = 12) {
  bytes.resize(bytes.size() - cut);
  return bytes;
}

// A gzip file with one byte changed: its checksum, or the type of its first
// block of compressed data (to one that does not exist).
std::string badChecksum(std::string bytes) {
  bytes[bytes.size() - 8] ^= 1;
  return bytes;
}
std::string badBlock(std::string bytes) {
  bytes[10] |= 6;
  return bytes;
}

TEST(RotatedLogs, TheCopiesTakenAreReadAsOneLogWithTheLiveOne) {
  struct Case {
    const char* name;
    std::vector<BoardFile> files;
    std::vector<std::string> arguments;
    std::string oneLog;  // the lines the run reads, as one file
    std::string warnings;
    // The copy was found damaged while it was read: its lines were shown.
    bool showsLinesLeftOut = false;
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
       w +
           "mail.log-20270102: its first dated line is not older than that of logs/mail.log.1: "
           "not read, as it is no rotated copy (a backup?)\n" +
           w +
           "mail.log.1: the oldest copy of the log begins on 12-30-26, inside the window of 7 "
           "days: the days before it are in no file of the log\n"},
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
           "any older copies are left out\n",
       true},
      {"the live log begins on the window's last day outside it",
       {{"mail.log", "12-28-26 06:00 Mail run\r\n" + middleDays + newestDays},
        {"mail.log.1", ancientDays}},
       {},
       "12-28-26 06:00 Mail run\r\n" + middleDays + newestDays,
       ""},
      {"a copy begins on the window's last day outside it",
       {{"mail.log", newestDays},
        {"mail.log.1", "12-28-26 06:00 Mail run\r\n" + middleDays},
        {"mail.log.2", ancientDays}},
       {},
       "12-28-26 06:00 Mail run\r\n" + middleDays + newestDays,
       ""},
      {"numbered copies older than dated ones, one with an hour",
       {{"mail.log", newestDays},
        {"mail.log-2027010106", middleDays},
        {"mail.log.1", oldestDays},
        {"mail.log.2.gz", gzipped(ancientDays)}},
       {},
       oldestDays + middleDays + newestDays,
       ""},
      {"rotated each six hours, named by the hour",
       {{"mail.log", "01-02-27 18:00 Mail run\r\nMessages exported : 7 in LINUX\r\n"},
        {"mail.log-2027010218", "01-02-27 12:00 Mail run\r\nMessages exported : 8 in LINUX\r\n"},
        {"mail.log-2027010212", newestDays},
        {"mail.log-2027010206", middleDays},
        {"mail.log-2027010106.gz", gzipped(oldestDays)}},
       {},
       oldestDays + middleDays + newestDays +
           "01-02-27 12:00 Mail run\r\nMessages exported : 8 in LINUX\r\n"
           "01-02-27 18:00 Mail run\r\nMessages exported : 7 in LINUX\r\n",
       ""},
      {"a copy without a dated line stays where its name puts it",
       {{"mail.log", newestDays},
        {"mail.log.1", "Mail run\r\nMessages exported : 9 in UNDATED\r\n"},
        {"mail.log.2", middleDays},
        {"mail.log.3.gz", gzipped(oldestDays)}},
       {},
       oldestDays + middleDays + "Mail run\r\nMessages exported : 9 in UNDATED\r\n" + newestDays,
       ""},
      {"the live log missing",
       {{"mail.log.1", middleDays + newestDays}, {"mail.log.2.gz", gzipped(oldestDays)}},
       {},
       oldestDays + middleDays + newestDays,
       w + "mail.log: not there: read as empty, after its rotated copies (rotated without "
           "create?)\n"},
      {"days missing between two files",
       {{"mail.log", newestDays}, {"mail.log.1", oldestDays}, {"mail.log.2", ancientDays}},
       {},
       oldestDays + newestDays,
       w + "mail.log: no line of 12-30-26 to 01-01-27 in the window between logs/mail.log.1 "
           "and it: a copy deleted or never made?\n"},
      {"entries named like copies that are no files",
       {{"mail.log", newestDays},
        {"mail.log.1", "", Entry::directory},
        {"mail.log.2", "", Entry::danglingLink},
        {"mail.log.3", "", Entry::fifo},
        {"mail.log.4", oldestDays + middleDays}},
       {},
       oldestDays + middleDays + newestDays,
       w +
           "mail.log.1: no file that can be read as a copy (a directory, or a file it may not "
           "read): left out\n" +
           w +
           "mail.log.2: no file that can be read as a copy (a dangling link, or gone): left "
           "out\n" +
           w +
           "mail.log.3: no file that can be read as a copy (a FIFO, a socket or a device): "
           "left out\n"},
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
    if (!c.showsLinesLeftOut) {
      EXPECT_EQ(rotated.run.standardOutput, oneFile.run.standardOutput);
    }
    EXPECT_EQ(rotated.run.standardError, c.warnings);
  }
}

// A damaged gzip copy is left out with every older copy, whatever the
// damage and wherever it lies; one that the window does not need is not
// read at all. Damage found once the copy's lines were shown leaves them
// shown, but counted nowhere.
TEST(RotatedLogs, ADamagedCopyIsLeftOutWithItsOlderCopies) {
  std::string longOldest = oldestDays;
  for (int i = 0; i < 2000; ++i) longOldest += "Scanning the inbound\r\n";
  // Its lines inside the window counted before the damage is found, in
  // areas that the newer files count again.
  std::string countedFirst =
      "12-27-26 06:00 Mail run\r\nMessages exported : 1 in OLD\r\n"
      "12-30-26 05:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n"
      "Messages exported : 2 in NETMAIL\r\n";
  for (int i = 0; i < 2000; ++i) countedFirst += "Scanning the inbound\r\n";
  struct Case {
    const char* name;
    std::string copy;  // mail.log.2.gz, older than mail.log.1
    std::string damage;
    bool reachesTheWindow = true;  // mail.log.1 begins inside the window
  };
  const Case cases[] = {
      {"a bad checksum", badChecksum(gzipped(oldestDays)),
       "a checksum that does not match the data"},
      {"bad data", badBlock(gzipped(oldestDays)), "an invalid block of compressed data"},
      {"empty", "", "no compressed data"},
      {"plain text", oldestDays, "no gzip header"},
      {"cut before the first dated line", gzipped(oldestDays).substr(0, 14),
       "the file ends inside its compressed data"},
      {"cut long after the first dated line", truncated(gzipped(longOldest)),
       "the file ends inside its compressed data"},
      {"cut after lines inside the window", truncated(gzipped(countedFirst)),
       "the file ends inside its compressed data"},
      {"outside the window", badChecksum(gzipped(oldestDays)), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string newer = c.reachesTheWindow ? middleDays : oldestDays + middleDays;
    const BoardRun rotated = runBoard({{"mail.log", newestDays},
                                       {"mail.log.1", newer},
                                       {"mail.log.2.gz", c.copy},
                                       {"mail.log.3", ancientDays}},
                                      onTheDay());
    ASSERT_EQ(rotated.run.exitStatus, 0) << rotated.run.standardError;
    const BoardRun oneFile =
        runBoard({{"mail.log", newer + newestDays}}, onTheDay({"--no-rotated"}));
    EXPECT_EQ(rotated.plain, oneFile.plain);
    EXPECT_EQ(rotated.ansi, oneFile.ansi);
    EXPECT_EQ(rotated.run.standardError,
              c.damage.empty() ? ""
                               : "quorvex: warning: logs/mail.log.2.gz: damaged gzip data: " +
                                     c.damage + ": it and any older copies are left out\n");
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

// The newest copy may be the file that logrotate renamed while the mail
// program was writing it: its last line without a line end adds nothing,
// as the live log's does. An older copy's last line is complete.
TEST(RotatedLogs, OnlyTheNewestCopysUnfinishedLastLineIsNotCounted) {
  const std::string unfinished = "Messages exported : 7 in LINUX";
  const BoardRun newest = runBoard(
      {{"mail.log", newestDays}, {"mail.log.1", oldestDays + middleDays + unfinished}}, onTheDay());
  EXPECT_EQ(newest.run.exitStatus, 0);
  EXPECT_EQ(newest.run.standardError,
            "quorvex: warning: logs/mail.log.1 line 12: last line has no line end yet: not "
            "counted\n");
  EXPECT_THAT(newest.plain, ::testing::Not(HasSubstr("LINUX")));

  const BoardRun older = runBoard({{"mail.log", newestDays},
                                   {"mail.log.1", middleDays},
                                   {"mail.log.2", oldestDays + unfinished}},
                                  onTheDay());
  EXPECT_EQ(older.run.exitStatus, 0);
  EXPECT_EQ(older.run.standardError, "");
  EXPECT_THAT(older.plain, HasSubstr("LINUX"));
}

// No output may be a copy of the log, whether this run reads it or not: a
// copy that the window does not need today is read tomorrow.
TEST(RotatedLogs, AnOutputThatIsACopyIsRefused) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"a copy read", newestDays, {}},
      {"a copy not read", oldestDays + newestDays, {}},
      {"--no-rotated", newestDays, {"--no-rotated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("mail.log", "B.TXT", "B.ANS", "7"));
    dir.write("mail.log", c.log);
    dir.write("mail.log.1", oldestDays);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--html=MAIL.LOG.1");
    const ProgramRun run = runProgram(dir.path(), onTheDay(arguments));
    EXPECT_EQ(run.exitStatus, 55);
    EXPECT_THAT(run.standardError,
                HasSubstr("quorvex: MAIL.LOG.1 (" + (dir.path() / "mail.log.1").string() +
                          "): File already open (it is a rotated copy of the log, QUORVEX.CFG "
                          "line 6)\n"));
    EXPECT_EQ(dir.read("mail.log.1"), oldestDays);
    EXPECT_FALSE(dir.exists("B.TXT"));
  }
}

// A board whose configuration names mail.log, which holds the log.
void writeLiveBoard(const TempDirectory& dir, const std::string& log) {
  dir.write("QUORVEX.CFG", configText("mail.log", "B.TXT", "B.ANS", "7"));
  dir.write("mail.log", log);
}

// The mail program may be writing the live log: its last line with no line
// end adds nothing yet, and the next run, with the line complete, counts
// it.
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
// the end mark gives no warning); a line dated years ahead opens the
// window, and the operator is warned.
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
