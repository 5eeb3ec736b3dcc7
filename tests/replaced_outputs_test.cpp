// Whole runs on real file systems that check how inputs and outputs relate:
// an output that is the log or the configuration under any name ends the
// run before anything is written, and a read-only configuration is enough.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

const std::string mailLog =
    "04-01-93 22:00 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n"
    "Messages exported : 0 in NETMAIL\r\n"
    "04-07-93 22:00 Mail run\r\n"
    "Messages exported : 5 in GENERAL\r\n";

ProgramOptions onTheDay() {
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  return options;
}

std::string reportPattern(const std::string& message) {
  return "(.|\r|\n)*\r\n" + message + " in module QUORVEX  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

TEST(OutputsOverInputs, AnOutputThatIsTheLogOrTheConfigurationEndsTheRunWithNothingWritten) {
  struct Case {
    const char* name;
    std::string log, plain, ansi;
    // The exit status and the report's message; 0 and an empty string for
    // a run that ends normally.
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"the log as the plain bulletin", "MAILRUN.LOG", "MAILRUN.LOG", "B.ANS", 55,
       "File already open"},
      {"the log in another case", "mailrun.log", "MAILRUN.LOG", "B.ANS", 55, "File already open"},
      {"the log as the ANSI bulletin", "MAILRUN.LOG", "B.TXT", "mailrun.log", 55,
       "File already open"},
      {"the configuration", "MAILRUN.LOG", "B.TXT", "quorvex.cfg", 55, "File already open"},
      {"the log through C:\\", "MAILRUN.LOG", "<here>\\MAILRUN.LOG", "B.ANS", 55,
       "File already open"},
      {"the configuration through ..", "MAILRUN.LOG", "..\\<dir>\\QUORVEX.CFG", "B.ANS", 55,
       "File already open"},
      {"a symbolic link to the log", "MAILRUN.LOG", "LOGLINK", "B.ANS", 55, "File already open"},
      {"a hard link to the log", "MAILRUN.LOG", "HARDLINK", "B.ANS", 55, "File already open"},
      {"a symbolic link as the log", "LOGLINK", "MAILRUN.LOG", "B.ANS", 55, "File already open"},
      {"the log as NOTUSED.LST", "notused.lst", "B.TXT", "B.ANS", 55, "File already open"},
      {"both bulletins one file", "MAILRUN.LOG", "B.TXT", "b.txt", 0, ""},
      {"a name no Linux file has", "MAILRUN.LOG", "A*B", "B.ANS", 64, "Bad file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The board in BBS, reached from the root through a link of a short
    // name: every part of the paths is a DOS name.
    TempDirectory dir;
    const fs::path board = dir.path() / "BBS";
    fs::create_directory(board);
    const fs::path shortName = "/tmp/QX" + std::to_string(::getpid() % 1000000);
    fs::remove(shortName);
    fs::create_directory_symlink(dir.path(), shortName);
    auto spelled = [&](std::string path) {
      if (path.starts_with("<here>")) {
        path = "C:" + (shortName / "BBS").string() + path.substr(6);
      } else if (path.starts_with("..\\<dir>")) {
        path = "..\\BBS" + path.substr(8);
      }
      return path;
    };
    const std::string config = configText(c.log, spelled(c.plain), spelled(c.ansi), "8");
    const std::string logFile = c.log == "notused.lst" ? "NOTUSED.LST" : "MAILRUN.LOG";
    auto read = [&](const std::string& name) { return dir.read("BBS/" + name); };
    dir.write("BBS/QUORVEX.CFG", config);
    dir.write("BBS/" + logFile, mailLog);
    fs::create_symlink(logFile, board / "LOGLINK");
    fs::create_hard_link(board / logFile, board / "HARDLINK");
    const ProgramRun run = runProgram(board, onTheDay());
    fs::remove(shortName);
    EXPECT_EQ(run.endSignal, 0);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(read("QUORVEX.CFG"), config);
    EXPECT_EQ(read(logFile), mailLog);
    EXPECT_TRUE(fs::is_symlink(board / "LOGLINK"));
    if (c.status == 0) {
      EXPECT_THAT(read("B.TXT"), HasSubstr("\x1b[")) << "the later output stands";
      continue;
    }
    EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern(c.message)));
    if (c.status == 55) {
      EXPECT_EQ(run.standardOutput.find("GENERAL"), std::string::npos) << "no scan";
      // Standard error says which input the output names.
      const bool configuration = std::string_view(c.name).starts_with("the configuration");
      EXPECT_THAT(
          run.standardError,
          HasSubstr(configuration ? "File already open (it is the configuration, QUORVEX.CFG)\n"
                                  : "File already open (it is the log, QUORVEX.CFG line 6)\n"));
    }
    for (const char* output : {"B.TXT", "B.ANS", "NOTUSED.LST"}) {
      if (logFile != output) {
        EXPECT_FALSE(fs::exists(board / output)) << output;
      }
    }
  }
}

// The history store is written at the end of the run, so a store that is
// an input, or an output that is the store, ends the run before the scan.
TEST(OutputsOverInputs, AHistoryStoreThatIsAnInputOrAnOutputEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // The path named, where it was named (empty for an option), the file
    // on disk, and why the run refused it.
    std::string offender, namedAt, file, reason;
  };
  const Case cases[] = {
      {"the log",
       {"--history=HARDLINK"},
       "HARDLINK",
       "",
       "HARDLINK",
       "it is the log, QUORVEX.CFG line 6"},
      {"the configuration",
       {"--history=quorvex.cfg"},
       "quorvex.cfg",
       "",
       "QUORVEX.CFG",
       "it is the configuration, QUORVEX.CFG"},
      {"a rotated copy",
       {"--history=MAILRUN.LOG.1"},
       "MAILRUN.LOG.1",
       "",
       "MAILRUN.LOG.1",
       "it is a rotated copy of the log, QUORVEX.CFG line 6"},
      {"a bulletin",
       {"--history=b.ans"},
       "B.ANS",
       "QUORVEX.CFG line 8, ",
       "B.ANS",
       "it is the history store, --history=b.ans"},
      {"a further output",
       {"--json=STORE.DB", "--history=store.db"},
       "STORE.DB",
       "",
       "STORE.DB",
       "it is the history store, --history=store.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("MAILRUN.LOG", "B.TXT", "B.ANS", "8"));
    dir.write("MAILRUN.LOG", mailLog);
    dir.write("MAILRUN.LOG.1", mailLog);
    fs::create_hard_link(dir.path() / "MAILRUN.LOG", dir.path() / "HARDLINK");
    ProgramOptions options = onTheDay();
    options.arguments = c.arguments.front();
    options.furtherArguments.assign(c.arguments.begin() + 1, c.arguments.end());
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 55);
    EXPECT_THAT(run.standardError, HasSubstr("quorvex: " + c.offender + " (" + c.namedAt +
                                             (dir.path() / c.file).string() +
                                             "): File already open (" + c.reason + ")\n"));
    EXPECT_EQ(run.standardOutput.find("GENERAL"), std::string::npos) << "no scan";
    EXPECT_EQ(dir.read("MAILRUN.LOG"), mailLog);
    EXPECT_FALSE(dir.exists("B.TXT"));
  }
}

// The configuration of another user, which the run may read but not write.
TEST(ConfigurationOfAnotherUser, IsReadByAnUnprivilegedRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  TempDirectory dir;
  const std::string config = configText("MAIL.LOG", "B.TXT", "B.ANS", "8");
  dir.write("QUORVEX.CFG", config);
  dir.write("MAIL.LOG", mailLog);
  ASSERT_EQ(::chmod((dir.path() / "QUORVEX.CFG").c_str(), 0644), 0);
  // The user nobody reads the log and creates the outputs in the directory.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ProgramOptions options = onTheDay();
  options.runAsNobody = true;
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_EQ(dir.read("QUORVEX.CFG"), config);
  EXPECT_THAT(dir.read("B.TXT"), HasSubstr("GENERAL"));
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / "B.TXT").c_str(), &status), 0);
  EXPECT_NE(status.st_uid, 0U) << "made by the run, as nobody";
}

}  // namespace
}  // namespace quorvex::testing
