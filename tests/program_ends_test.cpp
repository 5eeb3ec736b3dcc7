// The ends of a run, seen from outside: what the program prints, which files
// it leaves and its exit status for the configuration cases and for failures
// before the first bulletin.
#include <sys/stat.h>

#include <filesystem>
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

TEST(RunEnds, MissingConfigurationIsCreatedEmptyAndTheRunEnds) {
  TempDirectory dir;
  ProgramRun run = runProgram(dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, "");
  ASSERT_TRUE(dir.exists("QUORVEX.CFG"));
  EXPECT_EQ(dir.read("QUORVEX.CFG"), "");
  EXPECT_EQ(fileCount(dir), 1U);
}

TEST(RunEnds, ShortConfigurationEndsSilentlyAndStaysUnchanged) {
  struct Case {
    const char* name;
    std::string config;
  };
  const Case cases[] = {
      {"eight lines", "1\r\n2\r\n3\r\n4\r\n5\r\nLOG\r\nA\r\nB\r\n"},
      {"marker on line 4 in lower case behind blanks",
       "1\r\n2\r\n3\r\n   endcfg: stop\r\n5\r\nLOG\r\nA\r\nB\r\n7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", c.config);
    ProgramRun run = runProgram(dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "");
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

TEST(RunEnds, FailuresOfTheConfiguredPaths) {
  struct Case {
    const char* name;
    std::string config;
    std::string message;
    int status;
    std::string diagnostic;  // on standard error; <dir> stands for the directory of the run
  };
  const Case cases[] = {
      {"empty log path", configText("", "BULL.TXT", "BULL.ANS", "7"), "Bad file name or number", 52,
       "quorvex: QUORVEX.CFG line 6: Bad file name or number\n"},
      {"a part with a second dot", configText("C:\\BBS\\BULLETINS.TXT", "B.TXT", "B.ANS", "7"),
       "Bad file name", 64,
       "quorvex: C:\\BBS\\BULLETINS.TXT (QUORVEX.CFG line 6): Bad file name\n"},
      {"a missing directory", configText("LOGS\\MAIL.LOG", "B.TXT", "B.ANS", "7"), "Path not found",
       76,
       "quorvex: LOGS\\MAIL.LOG (QUORVEX.CFG line 6, <dir>/LOGS/MAIL.LOG): Path not found (No such "
       "file or directory)\n"},
      {"another drive", configText("D:\\MAIL.LOG", "B.TXT", "B.ANS", "7"), "Device unavailable", 68,
       "quorvex: D:\\MAIL.LOG (QUORVEX.CFG line 6): Device unavailable\n"},
      {"a type mark that does not fit the window", configText("MAIL.LOG", "B.TXT", "B.ANS", "%"),
       "Type mismatch", 13, "quorvex: QUORVEX.CFG line 9: Type mismatch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", c.config);
    ProgramRun run = runProgram(dir.path());
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern(c.message)));
    std::string diagnostic = c.diagnostic;
    if (const std::size_t at = diagnostic.find("<dir>"); at != std::string::npos) {
      diagnostic.replace(at, 5, std::filesystem::canonical(dir.path()).string());
    }
    EXPECT_EQ(run.standardError, diagnostic);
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

TEST(RunEnds, HelpAndVersionTouchNoFile) {
  struct Case {
    const char* option;
    const char* shown;
  };
  const Case cases[] = {
      {"-h", "Usage: quorvex "}, {"--help", "Usage: quorvex "}, {"/?", "Usage: quorvex "},
      {"-V", "quorvex "},        {"--version", "quorvex "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDirectory dir;
    ProgramOptions options;
    options.arguments = c.option;
    ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.standardOutput.starts_with(c.shown)) << run.standardOutput;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(fileCount(dir), 0U);
  }
}

TEST(RunEnds, AnyOtherOptionIsRefusedWithoutTouchingAFile) {
  for (const char* option : {"--bogus", "-", "--", "-v", "--HELP"}) {
    SCOPED_TRACE(option);
    TempDirectory dir;
    ProgramOptions options;
    options.arguments = option;
    ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              "quorvex: unknown option '" + std::string(option) + "' (see quorvex --help)\n");
    EXPECT_EQ(fileCount(dir), 0U);
  }
}

TEST(RunEnds, AnArgumentThatIsNoOptionIsIgnored) {
  TempDirectory dir;
  ProgramOptions options;
  options.arguments = "BBS";
  ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(dir.exists("QUORVEX.CFG"));
}

}  // namespace
}  // namespace quorvex::testing
