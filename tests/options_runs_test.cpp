// The options a board keeps, seen from outside: quorvex.conf in the run's
// directory (after -C) with the command line over it, --options, a faulty
// line refused before anything is written; the board's name on the page and
// in the SAUCE record; a quiet run that writes nothing on a redirected
// standard output; and the warning for an --exclude that matched nothing.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostile_logs.hpp"
#include "testing/program_runner.hpp"
#include "testing/pty_terminal.hpp"

namespace quorvex::testing {
namespace {

const std::string boardLog =
    "04-01-93 Mail run\r\n"
    "Messages exported : 5 in GENERAL\r\n"
    "Messages exported : 2 in LOCAL.CHAT\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 3 in SYSOP\r\n";

struct Board {
  TempDirectory directory;
  Board() {
    directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
    directory.write("MAIL.LOG", boardLog);
  }
  ProgramRun run(std::vector<std::string> arguments = {}) const {
    ProgramOptions options;
    options.fakeDate = "1993-04-07";
    options.furtherArguments = std::move(arguments);
    return runProgram(directory.path(), options);
  }
};

// The SAUCE record's title field of a file that ends with one.
std::string sauceTitleOf(const std::string& bytes) {
  if (bytes.size() < 128) return {};
  return bytes.substr(bytes.size() - 128 + 7, 35);
}

TEST(OptionsRuns, TheOptionsFileOfTheRunsDirectoryWithTheCommandLineOverIt) {
  Board board;
  board.directory.write("quorvex.conf",
                        "# kept options\n"
                        "html = PAGE.HTM\n"
                        "exclude = local.*\n"
                        "top = 1\n");
  // Started from another directory with -C, the run reads the board's file;
  // the command line adds a pattern and replaces --top.
  TempDirectory elsewhere;
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.furtherArguments = {"-C", board.directory.path().string(), "--exclude=SYSOP", "--top=5"};
  const ProgramRun run = runProgram(elsewhere.path(), options);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  const std::string plain = board.directory.read("BULLETIN.TXT");
  EXPECT_NE(plain.find("GENERAL"), std::string::npos);
  EXPECT_EQ(plain.find("LOCAL"), std::string::npos);
  EXPECT_EQ(plain.find("SYSOP"), std::string::npos);
  EXPECT_TRUE(board.directory.exists("PAGE.HTM"));
  EXPECT_FALSE(elsewhere.exists("PAGE.HTM"));
}

TEST(OptionsRuns, ALineAtFaultRefusesTheRunBeforeAnythingIsMade) {
  struct Case {
    std::string file;
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {"sauce\nhtm = PAGE.HTM\n",
       {},
       "quorvex: quorvex.conf line 2: unknown option 'htm' (see quorvex --help)\n"},
      {"top = 0\n",
       {},
       "quorvex: quorvex.conf line 1: option 'top': '0' is no whole number of 1 or more (see "
       "quorvex --help)\n"},
      {"",
       {"--options=OTHER.CONF"},
       "quorvex: OTHER.CONF: cannot be opened: No such file or directory (see quorvex --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Board board;
    if (!c.file.empty()) board.directory.write("quorvex.conf", c.file);
    const ProgramRun run = board.run(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardError, c.error);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_FALSE(board.directory.exists("BULLETIN.TXT"));
  }
}

TEST(OptionsRuns, AnOptionsFileThatCannotBeReadRefusesTheRun) {
  Board board;
  std::filesystem::create_directory(board.directory.path() / "quorvex.conf");
  const ProgramRun run = board.run();
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError,
            "quorvex: quorvex.conf: cannot be read: Is a directory (see quorvex --help)\n");
  EXPECT_FALSE(board.directory.exists("BULLETIN.TXT"));
}

TEST(OptionsRuns, AnotherOptionsFileOrNone) {
  Board board;
  board.directory.write("quorvex.conf", "bogus\n");
  board.directory.write("OTHER.CONF", "json = AREAS.JSN\n");
  ProgramRun run = board.run({"--options=OTHER.CONF"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(board.directory.exists("AREAS.JSN"));

  Board plain;
  plain.directory.write("quorvex.conf", "bogus\n");
  run = plain.run({"--options="});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(plain.directory.exists("BULLETIN.TXT"));

  // The options file that was read may never be an output.
  Board overIt;
  overIt.directory.write("quorvex.conf", "html = QUORVEX.CONF\n");
  run = overIt.run();
  EXPECT_EQ(run.exitStatus, 55);
  EXPECT_EQ(overIt.directory.read("quorvex.conf"), "html = QUORVEX.CONF\n");
}

TEST(OptionsRuns, TheBoardsNameOnThePageAndInTheSauceRecord) {
  Board board;
  const ProgramRun run = board.run({"--html=PAGE.HTM", "--sauce", "--utf8=BULLETIN.UTF",
                                    "--title=Caf\u00e9 <Noir> & the Harbour of Quiet Nights BBS"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::string page = board.directory.read("PAGE.HTM");
  EXPECT_NE(
      page.find("<title>Caf\u00e9 &lt;Noir&gt; &amp; the Harbour of Quiet Nights BBS</title>"),
      std::string::npos);
  EXPECT_NE(page.find("<h1>Caf\u00e9 &lt;Noir&gt; &amp; the Harbour of Quiet Nights BBS</h1>"),
            std::string::npos);
  // Code page 437 in the record, cut to its 35 bytes.
  const std::string sauceTitle = "Caf\x82 <Noir> & the Harbour of Quiet ";
  EXPECT_EQ(sauceTitleOf(board.directory.read("BULLETIN.ANS")), sauceTitle);
  EXPECT_EQ(sauceTitleOf(board.directory.read("BULLETIN.UTF")), sauceTitle);
  // The bulletins keep their closing lines.
  EXPECT_NE(board.directory.read("BULLETIN.TXT").find("Bulletin Courtesy Of Quorvex\r\n"),
            std::string::npos);

  Board unnamed;
  ASSERT_EQ(unnamed.run({"--html=PAGE.HTM", "--sauce"}).exitStatus, 0);
  EXPECT_NE(unnamed.directory.read("PAGE.HTM").find("<h1>Bulletin Courtesy Of Quorvex</h1>"),
            std::string::npos);
  EXPECT_EQ(sauceTitleOf(unnamed.directory.read("BULLETIN.ANS")),
            "Bulletin Courtesy Of Quorvex" + std::string(7, ' '));
}

TEST(OptionsRuns, AQuietRunWritesOnlyItsWarningsAndFailures) {
  Board board;
  ProgramRun run = board.run({"-q", "--exclude=SYSPO"});
  ASSERT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError,
            "quorvex: warning: --exclude=SYSPO: no area of the log matched this pattern\n");
  EXPECT_NE(board.directory.read("BULLETIN.TXT").find("SYSOP"), std::string::npos);

  // A failure: its report line is dropped with the stream, but its diagnostic stays.
  std::filesystem::remove(board.directory.path() / "MAIL.LOG");
  run = board.run({"--quiet"});
  EXPECT_EQ(run.exitStatus, 53);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_NE(run.standardError.find("File not found"), std::string::npos);

  // Without -q the stream is written as usual; a pattern that matched gives no warning.
  Board loud;
  run = loud.run({"--exclude=SYSOP"});
  ASSERT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find("Messages exported : 3 in SYSOP"), std::string::npos);
  EXPECT_EQ(run.standardError, "");
}

// On a terminal a quiet run draws its screen as usual.
TEST(OptionsRuns, AQuietRunOnATerminalDrawsItsScreen) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
  dir.write("MAIL.LOG", todayInLog() + " 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n");
  PtyRun run;
  run.start({.arguments = {programPath(), "-q"}, .directory = dir.path()});
  const int status = run.wait(30000);
  ASSERT_FALSE(run.timedOut());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(run.anyRowContains(U"Messages exported : 3 in GENERAL"));
  EXPECT_TRUE(dir.exists("BULLETIN.TXT"));
}

}  // namespace
}  // namespace quorvex::testing
