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
  EXPECT_EQ(fileCount(dir), 1U);
}

TEST(RunEnds, FailuresOfTheConfiguredPaths) {
  struct Case {
    const char* name;
    std::string config;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {"empty log path", configText("", "BULL.TXT", "BULL.ANS", "7"), "Bad file name or number",
       52},
      {"a part with a second dot", configText("C:\\BBS\\BULLETINS.TXT", "B.TXT", "B.ANS", "7"),
       "Bad file name", 64},
      {"another drive", configText("D:\\MAIL.LOG", "B.TXT", "B.ANS", "7"), "Device unavailable",
       68},
      {"a type mark that does not fit the window", configText("MAIL.LOG", "B.TXT", "B.ANS", "%"),
       "Type mismatch", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", c.config);
    ProgramRun run = runProgram(dir.path());
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern(c.message)));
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
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDirectory dir;
    ProgramOptions options;
    options.arguments = option;
    ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.standardOutput, ::testing::HasSubstr("quorvex"));
    EXPECT_EQ(fileCount(dir), 0U);
  }
}

TEST(RunEnds, OtherArgumentsAreIgnored) {
  TempDirectory dir;
  ProgramOptions options;
  options.arguments = "--bogus";
  ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(dir.exists("QUORVEX.CFG"));
}

}  // namespace
}  // namespace quorvex::testing
