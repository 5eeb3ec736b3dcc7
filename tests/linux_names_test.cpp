// Whole runs on a board set up with Linux names: a log under a long name in
// a hidden directory, a bulletin under a name with several dots, new
// bulletins made under the names as written, a board moved from DOS whose
// files are found by the DOS shape of their names, the ANSI bulletin thrown
// away on NUL or refused on another DOS device.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

std::set<std::string> entriesOf(const TempDirectory& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(LinuxNames, ExistingNamesAreUsedAndDeviceNamesAreDevices) {
  struct Case {
    const char* ansiBulletin;
    int status;
  };
  const Case cases[] = {{"NUL", 0}, {"nul.ans", 0}, {"CON", 68}, {"LPT1.ANS", 68}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansiBulletin);
    TempDirectory dir;
    std::filesystem::create_directory(dir.path() / ".hidden");
    dir.write(".hidden/mailer_activity.log",
              "12-23-26 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n");
    dir.write("Weekly.Bulletin.txt", "last week\r\n");
    dir.write("QUORVEX.CFG", configText(".HIDDEN\\Mailer_Activity.log", "weekly.bulletin.TXT",
                                        c.ansiBulletin, "7"));
    ProgramOptions options;
    options.fakeDate = "2026-12-23";
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_THAT(dir.read("Weekly.Bulletin.txt"), ::testing::HasSubstr("GENERAL"));
    std::set<std::string> expected = {".hidden", "QUORVEX.CFG", "Weekly.Bulletin.txt"};
    if (c.status == 0) {
      expected.insert("NOTUSED.LST");
    } else {
      EXPECT_THAT(run.standardOutput, ::testing::HasSubstr("Device unavailable in module"));
    }
    EXPECT_EQ(entriesOf(dir), expected);
  }
}

// A process id that no process has now.
pid_t goneProcess() {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The outputs of a Linux board, none there before the run, made under
// exactly the names the configuration sets for them, up to the longest name
// a directory accepts; the named new file that a killed run left there for
// another output is gone after the run.
TEST(LinuxNames, NewOutputsAreMadeUnderTheirNamesAsWritten) {
  const std::string log = "12-23-26 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
  const std::string plainNames[] = {
      "text/weekly_bulletin.txt",      "text/weekly_bulletin",
      "text/Weekly.Bulletin.txt",      "text/.bulletin",
      "text/" + std::string(200, 'w'), "text/" + std::string(239, 'w'),
      "text/" + std::string(240, 'w'), "text/" + std::string(255, 'w')};
  for (const std::string& plain : plainNames) {
    SCOPED_TRACE(plain);
    TempDirectory dir;
    dir.write("logs/binkd-mail.log", log);
    dir.write("text/.OLD.TXT.quorvex-" + std::to_string(goneProcess()), "left by a kill");
    dir.write("QUORVEX.CFG", configText("logs/binkd-mail.log", plain, "text/areas-top.ans", "7"));
    ProgramOptions options;
    options.fakeDate = "2026-12-23";
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_THAT(dir.read(plain), ::testing::HasSubstr("GENERAL"));
    EXPECT_THAT(dir.read("text/areas-top.ans"), ::testing::HasSubstr("GENERAL"));
    std::set<std::string> inText;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "text")) {
      inText.insert(entry.path().filename().string());
    }
    EXPECT_EQ(inText, (std::set<std::string>{std::filesystem::path(plain).filename().string(),
                                             "areas-top.ans"}));
  }
}

// A board moved from DOS keeps its files: BULLETIN1 in the configuration is
// the BULLETIN.1 that DOS made of it, MAILRUN.LOGS the MAILRUN.LOG.
TEST(LinuxNames, ABoardMovedFromDosFindsItsFilesByTheirDosNames) {
  TempDirectory dir;
  dir.write("MAILRUN.LOG", "12-23-26 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n");
  dir.write("BULLETIN.1", "last week\r\n");
  dir.write("BULLETIN.ANS", "last week\r\n");
  dir.write("QUORVEX.CFG", configText("MAILRUN.LOGS", "BULLETIN1", "BULLETIN.ANSI", "7"));
  ProgramOptions options;
  options.fakeDate = "2026-12-23";
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_THAT(dir.read("BULLETIN.1"), ::testing::HasSubstr("GENERAL"));
  EXPECT_THAT(dir.read("BULLETIN.ANS"), ::testing::HasSubstr("GENERAL"));
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"BULLETIN.1", "BULLETIN.ANS", "MAILRUN.LOG",
                                                   "NOTUSED.LST", "QUORVEX.CFG"}));
}

TEST(LinuxNames, TheNullDeviceAsTheLogAndAsEveryBulletinIsNoClash) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("NUL", "nul", "NUL.ANS", "7"));
  ProgramOptions options;
  options.fakeDate = "2026-12-23";
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(entriesOf(dir), (std::set<std::string>{"NOTUSED.LST", "QUORVEX.CFG"}));
}

}  // namespace
}  // namespace quorvex::testing
