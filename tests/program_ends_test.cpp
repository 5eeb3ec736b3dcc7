// The ends of a run, seen from outside: what the program prints, which files
// it leaves and its exit status for the configuration cases and for the
// failures a user meets, each named in one line on standard error; a run with
// nothing to say leaves standard error empty.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

using ::testing::MatchesRegex;

std::size_t fileCount(const TempDirectory& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++count;
  }
  return count;
}

// The redirected stream of a failed run: a line end, the report line, a line end.
std::string reportPattern(const std::string& message) {
  return "\r\n" + reportLinePattern(message);
}

// A missing configuration is created empty and the run ends with the status
// of a configuration fault (EX_CONFIG), so that a scheduler sees that
// nothing was made. The same holds in a directory given with -C.
TEST(RunEnds, MissingConfigurationIsCreatedEmptyAndTheRunFails) {
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "-C DIR" : "the current directory");
    TempDirectory dir;
    TempDirectory board;
    ProgramOptions options;
    if (elsewhere) options.furtherArguments = {"-C", board.path().string()};
    const TempDirectory& made = elsewhere ? board : dir;
    ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 78);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(
        run.standardError,
        "quorvex: warning: QUORVEX.CFG: created empty: fill in lines 6 to 9, see quorvex(1)\n");
    ASSERT_TRUE(made.exists("QUORVEX.CFG"));
    EXPECT_EQ(made.read("QUORVEX.CFG"), "");
    EXPECT_EQ(fileCount(made), 1U);
    EXPECT_EQ(fileCount(elsewhere ? dir : board), 0U);
  }
}

// A short configuration prints nothing on the screen, only the warning that
// says what is missing.
TEST(RunEnds, ShortConfigurationEndsWithAWarningAndStaysUnchanged) {
  struct Case {
    const char* name;
    std::string config;
    int linesCounted;
  };
  const Case cases[] = {
      {"eight lines", "1\r\n2\r\n3\r\n4\r\n5\r\nLOG\r\nA\r\nB\r\n", 8},
      {"marker on line 4 in lower case behind blanks",
       "1\r\n2\r\n3\r\n   endcfg: stop\r\n5\r\nLOG\r\nA\r\nB\r\n7\r\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", c.config);
    ProgramRun run = runProgram(dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              "quorvex: warning: QUORVEX.CFG: only " + std::to_string(c.linesCounted) +
                  " of its 9 lines: fill in lines " + std::to_string(c.linesCounted + 1) +
                  " to 9, see quorvex(1)\n");
    EXPECT_EQ(dir.read("QUORVEX.CFG"), c.config);
    EXPECT_EQ(fileCount(dir), 1U);
  }
}

TEST(RunEnds, MissingLogIsReportedWithItsExitStatusAndNoFileWritten) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULL.TXT", "BULL.ANS", "7"));
  ProgramRun run = runProgram(dir.path());
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern("File not found")));
  EXPECT_EQ(run.standardError, "quorvex: MAIL.LOG (QUORVEX.CFG line 6, " +
                                   (std::filesystem::canonical(dir.path()) / "MAIL.LOG").string() +
                                   "): File not found (No such file or directory)\n");
  EXPECT_EQ(fileCount(dir), 1U);
}

// A log of one dated line and one export line, for runs that get as far as
// the outputs.
const std::string oneDayLog = "04-07-93 22:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";

ProgramOptions onTheDay() {
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  return options;
}

// Each failure a user meets at the ends of the run: one line on standard
// error that names the path as the configuration wrote it, the line it
// stands on (NOTUSED.LST has none), the host path and the host's reason.
TEST(RunEnds, FailuresOfTheConfiguredPaths) {
  struct Case {
    const char* name;
    std::string config;
    std::string message;
    int status;
    std::string diagnostic;  // on standard error; <dir> stands for the directory of the run
    // Made in the directory before the run: the log, and what is named in
    // `existing` with mode 0444 (a directory when the name ends in "/").
    std::string log = "";
    std::string existing = "";
    // Above the 32 bytes that libfaketime writes before the program starts.
    std::optional<std::uint64_t> fileSizeLimit = std::nullopt;
  };
  const Case cases[] = {
      {"empty log path", configText("", "BULL.TXT", "BULL.ANS", "7"), "Bad file name or number", 52,
       "quorvex: QUORVEX.CFG line 6: Bad file name or number\n"},
      {"a wildcard in a part", configText("C:\\BBS\\BULLETIN*.TXT", "B.TXT", "B.ANS", "7"),
       "Bad file name", 64,
       "quorvex: C:\\BBS\\BULLETIN*.TXT (QUORVEX.CFG line 6): Bad file name\n"},
      // A long Linux name is a name like any other: missing, it is not found.
      {"a missing log of a Linux name", configText("logs/binkd-mail.log", "B.TXT", "B.ANS", "7"),
       "File not found", 53,
       "quorvex: logs/binkd-mail.log (QUORVEX.CFG line 6, <dir>/logs/binkd-mail.log): File not "
       "found (No such file or directory)\n",
       "", "logs/"},
      {"a missing directory", configText("LOGS\\MAIL.LOG", "B.TXT", "B.ANS", "7"), "Path not found",
       76,
       "quorvex: LOGS\\MAIL.LOG (QUORVEX.CFG line 6, <dir>/LOGS/MAIL.LOG): Path not found (No such "
       "file or directory)\n"},
      {"another drive", configText("D:\\MAIL.LOG", "B.TXT", "B.ANS", "7"), "Device unavailable", 68,
       "quorvex: D:\\MAIL.LOG (QUORVEX.CFG line 6): Device unavailable\n"},
      {"a type mark that does not fit the window", configText("MAIL.LOG", "B.TXT", "B.ANS", "%"),
       "Type mismatch", 13, "quorvex: QUORVEX.CFG line 9: Type mismatch\n"},
      {"a directory as the log", configText("LOGS", "B.TXT", "B.ANS", "7"),
       "Path/File access error", 75,
       "quorvex: LOGS (QUORVEX.CFG line 6, <dir>/LOGS): Path/File access error (Is a directory)\n",
       "", "LOGS/"},
      // No control byte of a path reaches standard error.
      {"a directory named with controls as the log",
       configText("LOGS\x1b]0;X\x07", "B.TXT", "B.ANS", "7"), "Path/File access error", 75,
       "quorvex: LOGS?]0;X? (QUORVEX.CFG line 6, <dir>/LOGS?]0;X?): Path/File access error (Is a "
       "directory)\n",
       "", "LOGS\x1b]0;X\x07/"},
      {"a configuration of 32768 lines",
       configText("MAIL.LOG", "B.TXT", "B.ANS", "7") +
           [] {
             std::string more;
             for (int line = 10; line <= 32768; ++line) more += "more\r\n";
             return more;
           }(),
       "Overflow", 6, "quorvex: QUORVEX.CFG line 32768: Overflow\n"},
      {"a read-only plain bulletin", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"),
       "Path/File access error", 75,
       "quorvex: B.TXT (QUORVEX.CFG line 7, <dir>/B.TXT): Path/File access error (Permission "
       "denied)\n",
       oneDayLog, "B.TXT"},
      {"a read-only ANSI bulletin", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"),
       "Path/File access error", 75,
       "quorvex: B.ANS (QUORVEX.CFG line 8, <dir>/B.ANS): Path/File access error (Permission "
       "denied)\n",
       oneDayLog, "B.ANS"},
      {"a read-only unused-area list", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"),
       "Path/File access error", 75,
       "quorvex: NOTUSED.LST (<dir>/NOTUSED.LST): Path/File access error (Permission denied)\n",
       oneDayLog, "NOTUSED.LST"},
      // The warnings gathered before a failure follow its line.
      {"a read-only bulletin after a line passed over",
       configText("MAIL.LOG", "B.TXT", "B.ANS", "7"), "Path/File access error", 75,
       "quorvex: B.TXT (QUORVEX.CFG line 7, <dir>/B.TXT): Path/File access error (Permission "
       "denied)\nquorvex: warning: MAIL.LOG line 3: export line not counted: no IN after the "
       "count\n",
       oneDayLog + "Messages exported : 4 GENERAL\r\n", "B.TXT"},
      {"a full disk", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"), "Disk full", 61,
       "quorvex: B.TXT (QUORVEX.CFG line 7, <dir>/B.TXT): Disk full (File too large)\n", oneDayLog,
       "", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", c.config);
    if (!c.log.empty()) dir.write("MAIL.LOG", c.log);
    if (c.existing.ends_with("/")) {
      std::filesystem::create_directory(dir.path() / c.existing);
    } else if (!c.existing.empty()) {
      dir.write(c.existing, "old\r\n");
      ASSERT_EQ(chmod((dir.path() / c.existing).c_str(), 0444), 0);
    }
    ProgramOptions options = onTheDay();
    options.fileSizeLimit = c.fileSizeLimit;
    ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, c.status);
    // A run that opened its log has shown its progress before the report.
    EXPECT_THAT(run.standardOutput,
                MatchesRegex((c.log.empty() ? "" : "(.|\r|\n)*") + reportPattern(c.message)));
    std::string diagnostic = c.diagnostic;
    if (const std::size_t at = diagnostic.find("<dir>"); at != std::string::npos) {
      diagnostic.replace(at, 5, std::filesystem::canonical(dir.path()).string());
    }
    EXPECT_EQ(run.standardError, diagnostic);
  }
}

// An output that the run may not write, though others may: as root that
// needs the user nobody, who can read the log and make files beside it.
TEST(RunEnds, ABulletinOfAnotherUserIsNamedOnStandardError) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the program as the user nobody needs root";
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"));
  dir.write("MAIL.LOG", oneDayLog);
  dir.write("B.TXT", "old\r\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((dir.path() / "B.TXT").c_str(), 0644), 0);
  ProgramOptions options = onTheDay();
  options.runAsNobody = true;
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(run.standardError, "quorvex: B.TXT (QUORVEX.CFG line 7, " +
                                   (std::filesystem::canonical(dir.path()) / "B.TXT").string() +
                                   "): Path/File access error (Permission denied)\n");
  EXPECT_EQ(dir.read("B.TXT"), "old\r\n");
}

// A run with nothing to say writes nothing on standard error: to its end,
// and when Q stops it before its first dated line.
TEST(RunEnds, ANormalRunWritesNothingOnStandardError) {
  struct Case {
    const char* name;
    std::string log;
    std::string keys;
  };
  const Case cases[] = {
      {"to the end of the log", oneDayLog + "Messages exported : 0 in NETMAIL\r\n", ""},
      {"stopped by Q", "Messages exported : 3 in GENERAL\r\n" + oneDayLog, "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("MAIL.LOG", "B.TXT", "B.ANS", "7"));
    dir.write("MAIL.LOG", c.log);
    ProgramOptions options = onTheDay();
    options.standardInput = c.keys;
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_EQ(run.standardError, "");
    EXPECT_TRUE(dir.exists("NOTUSED.LST"));
    if (!c.keys.empty()) {
      EXPECT_EQ(run.standardOutput.find("Mail run"), std::string::npos) << "not stopped by the key";
    }
  }
}

TEST(RunEnds, ReadOnlyConfigurationIsReadAndLeftAsItIs) {
  TempDirectory dir;
  const std::string config = configText("MAIL.LOG", "BULL.TXT", "BULL.ANS", "7");
  dir.write("QUORVEX.CFG", config);
  dir.write("MAIL.LOG", "04-07-93 22:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n");
  ASSERT_EQ(chmod((dir.path() / "QUORVEX.CFG").c_str(), 0444), 0);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
  EXPECT_EQ(dir.read("QUORVEX.CFG"), config);
  EXPECT_THAT(dir.read("BULL.TXT"), ::testing::HasSubstr("GENERAL"));
}

}  // namespace
}  // namespace quorvex::testing
