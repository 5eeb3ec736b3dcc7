// The command line seen from outside: help and version, and every refusal,
// read and make nothing; -C runs for another board directory; a dry run
// leaves every entry of the board as it was and prints the plain bulletin
// after the stream, or below the last picture on a terminal; an argument
// that is not an option is ignored with a warning among the run's others.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostile_logs.hpp"
#include "testing/program_runner.hpp"
#include "testing/pty_terminal.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

const std::string oneDayLog = "04-07-93 22:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
const std::string boardConfig = configText("MAIL.LOG", "BULL.TXT", "BULL.ANS", "7");

ProgramOptions withArguments(std::vector<std::string> arguments) {
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.furtherArguments = std::move(arguments);
  return options;
}

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.push_back(fs::relative(entry.path(), directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry under a directory, the directory itself included, with its
// bytes and modification time: a file made and removed again changes its
// directory's time.
std::map<std::string, std::string> stateOf(const TempDirectory& dir) {
  const fs::path& directory = dir.path();
  std::map<std::string, std::string> state;
  auto add = [&](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    std::string seen = std::to_string(status.st_mtim.tv_sec) + "." +
                       std::to_string(status.st_mtim.tv_nsec) + " " +
                       std::to_string(status.st_mode);
    const std::string name = fs::relative(path, directory).string();
    if (S_ISREG(status.st_mode)) seen += " " + dir.read(name);
    state[name] = seen;
  };
  add(directory);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) add(entry.path());
  return state;
}

// Every entry put a year back, so that any write since shows in its time.
void ageEveryEntry(const fs::path& directory) {
  const auto yearAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    fs::last_write_time(entry.path(), yearAgo);
  }
  fs::last_write_time(directory, yearAgo);
}

TEST(CommandLineRuns, HelpAndVersionWhereverTheyStandTouchNoFile) {
  struct Case {
    std::vector<std::string> arguments;
    const char* shown;
  };
  const Case cases[] = {
      {{"-h"}, "Usage: quorvex "},
      {{"--help"}, "Usage: quorvex "},
      {{"/?"}, "Usage: quorvex "},
      {{"-V"}, "quorvex "},
      {{"--version"}, "quorvex "},
      // After arguments, a refusal and a directory that is not there.
      {{"BBS", "--bogus", "-nC", "nowhere", "/?"}, "Usage: quorvex "},
      {{"--top=0", "--vers"}, "quorvex "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempDirectory dir;
    const ProgramRun run = runProgram(dir.path(), withArguments(c.arguments));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.standardOutput.starts_with(c.shown)) << run.standardOutput;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
  }
}

// A refused command line reads nothing and creates nothing: a missing
// configuration would otherwise have been created.
TEST(CommandLineRuns, ARefusedCommandLineIsOneLineAndReadsAndMakesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string problem;  // as standard error shows it
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"-nv"}, "unknown option '-v'"},
      {{"-\x1b]0;PWNED\x07"}, "unknown option '-?'"},
      {{"--\x1b]0;PWNED\x07"}, "unknown option '--?]0;PWNED?'"},
      {{"--top=0"}, "option '--top': '0' is no whole number of 1 or more"},
      {{"-n", "--top", "x"}, "option '--top': 'x' is no whole number of 1 or more"},
      {{"--utf8="}, "option '--utf8' needs a value, not an empty one"},
      {{"--json"}, "option '--json' needs a value"},
      {{"-C"}, "option '-C' needs a value"},
      {{"--no-rotated=1"}, "option '--no-rotated' takes no value"},
      {{"-C", "nowhere"}, "option '-C': cannot enter 'nowhere': No such file or directory"},
      {{"-n", "--directory=QUORVEX.CFG"},
       "option '--directory': cannot enter 'QUORVEX.CFG': Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    TempDirectory dir;
    const bool configThere = c.problem.find("'QUORVEX.CFG'") != std::string::npos;
    if (configThere) dir.write("QUORVEX.CFG", "");
    const ProgramRun run = runProgram(dir.path(), withArguments(c.arguments));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "quorvex: " + c.problem + " (see quorvex --help)\n");
    EXPECT_EQ(entriesOf(dir.path()),
              configThere ? std::vector<std::string>{"QUORVEX.CFG"} : std::vector<std::string>{});
  }
}

// The configuration, its relative paths and NOTUSED.LST from the directory
// given, none from the one the program starts in, which holds a board of
// its own.
TEST(CommandLineRuns, ARunForAnotherDirectoryTakesEverythingFromThere) {
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute" : "relative");
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("MAIL.LOG", "HERE.TXT", "HERE.ANS", "7"));
    dir.write("MAIL.LOG", "04-07-93 22:00 Mail run\r\nMessages exported : 5 in DECOY\r\n");
    fs::create_directories(dir.path() / "bbs" / "text");
    dir.write("bbs/QUORVEX.CFG", configText("logs/MAIL.LOG", "text/BULL.TXT", "BULL.ANS", "7"));
    fs::create_directory(dir.path() / "bbs" / "logs");
    dir.write("bbs/logs/MAIL.LOG", oneDayLog + "Messages exported : 0 in QUIET\r\n");
    const fs::path board = absolute ? dir.path() / "bbs" : fs::path("bbs");
    const std::vector<std::string> arguments =
        absolute ? std::vector<std::string>{"--directory=" + board.string()}
                 : std::vector<std::string>{"-C", board.string()};

    const ProgramRun run = runProgram(dir.path(), withArguments(arguments));
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_NE(dir.read("bbs/text/BULL.TXT").find("GENERAL"), std::string::npos);
    EXPECT_NE(dir.read("bbs/BULL.ANS").find("GENERAL"), std::string::npos);
    EXPECT_NE(dir.read("bbs/NOTUSED.LST").find("QUIET"), std::string::npos);
    EXPECT_EQ(entriesOf(dir.path()),
              (std::vector<std::string>{"MAIL.LOG", "QUORVEX.CFG", "bbs", "bbs/BULL.ANS",
                                        "bbs/NOTUSED.LST", "bbs/QUORVEX.CFG", "bbs/logs",
                                        "bbs/logs/MAIL.LOG", "bbs/text", "bbs/text/BULL.TXT"}));
  }
}

// The run as it would be, on standard output the same stream followed by
// the plain bulletin that the run without -n then writes; and every entry
// of the board, the old bulletins among them, as it was.
TEST(CommandLineRuns, ADryRunChangesNoEntryAndPrintsThePlainBulletin) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", boardConfig);
  dir.write("MAIL.LOG", oneDayLog + "Messages exported : 0 in QUIET\r\n");
  dir.write("BULL.TXT", sentinelOf("BULL.TXT"));
  dir.write("BULL.ANS", sentinelOf("BULL.ANS"));
  ageEveryEntry(dir.path());
  const std::map<std::string, std::string> before = stateOf(dir);

  const ProgramRun dry = runProgram(dir.path(), withArguments({"-n"}));
  EXPECT_EQ(dry.exitStatus, 0);
  EXPECT_EQ(dry.standardError, "");
  EXPECT_EQ(stateOf(dir), before);

  const ProgramRun real = runProgram(dir.path(), withArguments({}));
  ASSERT_EQ(real.exitStatus, 0);
  const std::string bulletin = dir.read("BULL.TXT");
  EXPECT_NE(bulletin.find("GENERAL"), std::string::npos);
  EXPECT_EQ(dry.standardOutput, real.standardOutput + bulletin);
}

// A dry run without a configuration fails as a normal run does when it
// creates one, but leaves the directory empty.
TEST(CommandLineRuns, ADryRunCreatesNoMissingConfiguration) {
  TempDirectory dir;
  const ProgramRun run = runProgram(dir.path(), withArguments({"--dry-run", "BBS"}));
  EXPECT_EQ(run.exitStatus, 78);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "quorvex: warning: argument 'BBS' ignored: quorvex reads QUORVEX.CFG in the directory "
            "it runs in; to run for another one, use -C DIR\n"
            "quorvex: warning: QUORVEX.CFG: missing; a dry run does not create it (without -n it "
            "is created empty: fill in lines 6 to 9, see quorvex(1))\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
}

// The run goes on as it would without such arguments; their warnings come
// after a failure's line.
TEST(CommandLineRuns, AnArgumentThatIsNoOptionIsIgnoredWithAWarning) {
  const std::string ignored =
      "' ignored: quorvex reads QUORVEX.CFG in the directory it runs in; to run for another "
      "one, use -C DIR\n";
  for (const bool logThere : {true, false}) {
    SCOPED_TRACE(logThere ? "a good run" : "a failed run");
    TempDirectory dir;
    dir.write("QUORVEX.CFG", boardConfig);
    if (logThere) dir.write("MAIL.LOG", oneDayLog);
    const ProgramRun run =
        runProgram(dir.path(), withArguments({"/bbs/QUORVEX.CFG", "--", "-\x1b[2J"}));
    EXPECT_EQ(run.exitStatus, logThere ? 0 : 53);
    const std::string warnings = "quorvex: warning: argument '/bbs/QUORVEX.CFG" + ignored +
                                 "quorvex: warning: argument '-?[2J" + ignored;
    if (logThere) {
      EXPECT_EQ(run.standardError, warnings);
      EXPECT_NE(dir.read("BULL.TXT").find("GENERAL"), std::string::npos);
    } else {
      EXPECT_TRUE(run.standardError.starts_with("quorvex: MAIL.LOG (QUORVEX.CFG line 6, "))
          << run.standardError;
      EXPECT_TRUE(
          run.standardError.ends_with("File not found (No such file or directory)\n" + warnings))
          << run.standardError;
    }
  }
}

// On a terminal the bulletin comes once the terminal is given back, after
// the painter's last sequence, and a name's C1 control in its UTF-8 form
// reaches it as '?'.
TEST(CommandLineRuns, ADryRunOnATerminalPrintsTheBulletinBelowThePicture) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", boardConfig);
  dir.write("MAIL.LOG", todayInLog() +
                            " 06:00 Mail run\r\nMessages exported : 3 in C1\xc2\x9b"
                            "2J\r\n");
  PtyRun run;
  run.start({.arguments = {programPath(), "-n"}, .directory = dir.path()});
  const int status = run.wait(30000);
  ASSERT_FALSE(run.timedOut());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(dir.exists("BULL.TXT"));

  ASSERT_EQ(runProgram(dir.path()).exitStatus, 0);
  const std::string bulletin = dir.read("BULL.TXT");
  ASSERT_NE(bulletin.find("C1\xc2\x9b"
                          "2J"),
            std::string::npos);
  std::string shown;  // as the terminal's line discipline passes it on
  for (const char c : bulletin) {
    if (c == '\n') shown += '\r';
    shown += c == '\x9b' ? '?' : c;
  }
  EXPECT_TRUE(run.output.ends_with("\x1b[0m" + shown))
      << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 300));
  EXPECT_TRUE(run.anyRowContains(U"Bulletin Courtesy Of Quorvex"));
}

// The tier of the scan, chosen by the benchmarks through the environment:
// every tier leaves the same of everything, and a name of none is refused
// before anything is read or made.
TEST(CommandLineRuns, TheScanTierFromTheEnvironment) {
  const std::string log = oneDayLog + "  MESSAGES   exported :  12 IN local.sysop\r\nplain\r\n";
  std::vector<std::string> seen;
  for (const char* tier : {"", "exact", "plain", "avx2"}) {
    SCOPED_TRACE(tier);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", boardConfig);
    dir.write("MAIL.LOG", log);
    ProgramOptions options = withArguments({});
    if (*tier != '\0') options.environment.push_back(std::string("QUORVEX_SCAN_TIER=") + tier);
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0);
    seen.push_back(run.standardOutput + dir.read("BULL.TXT") + dir.read("BULL.ANS"));
    EXPECT_EQ(seen.back(), seen.front());
  }
  TempDirectory dir;
  dir.write("QUORVEX.CFG", boardConfig);
  dir.write("MAIL.LOG", log);
  ageEveryEntry(dir.path());
  const std::map<std::string, std::string> before = stateOf(dir);
  ProgramOptions options = withArguments({});
  options.environment.push_back("QUORVEX_SCAN_TIER=fast");
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find("QUORVEX_SCAN_TIER=fast"), std::string::npos);
  EXPECT_EQ(stateOf(dir), before);
}

}  // namespace
}  // namespace quorvex::testing
