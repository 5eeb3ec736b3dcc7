// Whole runs on logs as a mail program leaves them: lines it wrote badly
// are passed over with a warning naming their line, and two-digit years
// are read in the century nearest today.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What one run leaves behind: the process result and the text of its three output files. The texts
// are held here as strings because the directory they come from is local to runOnLog.
struct BoardRun {
  ProgramRun run;
  std::string plain;
  std::string ansi;
  std::string unused;
};

// Sets up a fresh board for each call, so no bulletin of one run can reach the next. The faked
// date stands in for today, which keeps the window and the reading of two-digit years the same
// whenever the test runs.
BoardRun runOnLog(const std::string& log, const std::string& date) {
  TempDirectory dir;
  dir.write("MAIL.LOG", log);
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
  ProgramOptions options;
  options.fakeDate = date;
  BoardRun board;
  board.run = runProgram(dir.path(), options);
  board.plain = dir.read("BULLETIN.TXT");
  board.ansi = dir.read("BULLETIN.ANS");
  board.unused = dir.read("NOTUSED.LST");
  return board;
}

TEST(LogLines, BadLinesArePassedOverAndTheBulletinsCountTheOthers) {
  const std::string longJunk(40000, 'x');
  const std::string longerJunk = " " + std::string(200000, 'z');
  const std::string good[] = {
      "12-20-26 06:00 Mail run",      "Messages exported : 3 in GENERAL",
      "Messages exported : 2 in NET", "Messages exported : 3E38 in BIG",
      "12-22-26 06:00 Mail run",      "Messages exported : 1 in GENERAL",
  };
  std::string clean;
  for (const std::string& line : good) clean += line + "\r\n";
  const std::string bad = good[0] + "\r\n" + good[1] + "\r\n" +
                          "Messages exported : 5 to NET\r\n"                    // line 3
                          "Messages waiting exported : 5 in NET\r\n"            // line 4
                          "Messages exported : 40000% in NET\r\n"               // line 5
                          "Messages exported : 1E39 in NET\r\n"                 // line 6
                          "Messages exported : 1E-40 in GENERAL\r\n"            // line 7: denormal
                          "12-21-%6 the mail program's clock went wrong\r\n" +  // undated
                          good[2] +
                          "\r\n" + longJunk + "\r\n" +  // line 10
                          good[3] + "\r\n" +
                          "Messages exported : 3E38 in BIG\r\n" +  // line 12: the total
                          longerJunk + "\r\n" + good[4] + "\r\n" + good[5] + "\r\n";

  const BoardRun expected = runOnLog(clean, "2026-12-23");
  ASSERT_EQ(expected.run.exitStatus, 0);
  ASSERT_THAT(expected.plain, HasSubstr("GENERAL"));
  const BoardRun actual = runOnLog(bad, "2026-12-23");
  EXPECT_EQ(actual.run.exitStatus, 0);
  EXPECT_EQ(actual.plain, expected.plain);
  EXPECT_EQ(actual.ansi, expected.ansi);
  EXPECT_EQ(actual.unused, expected.unused);
  const std::string log = "quorvex: warning: MAIL.LOG line ";
  EXPECT_EQ(actual.run.standardError,
            log + "3: export line not counted: no IN after the count\n" + log +
                "4: export line not counted: no IN after the count\n" + log +
                "5: export line not counted: the count is no number (Type mismatch)\n" + log +
                "6: export line not counted: the count is out of range (Overflow)\n" + log +
                "7: export line not counted: the count is a denormal number (Illegal function "
                "call)\n" +
                log + "10: line cut to 32767 characters\n" + log +
                "12: export line not counted: the export total would be out of range "
                "(Overflow)\n" +
                log + "13: line cut to 32767 characters\n");
  // Such lines are echoed like any other, the long ones cut.
  EXPECT_THAT(actual.run.standardOutput, HasSubstr("\r\nMessages exported : 1E39 in NET\r\n"));
  EXPECT_THAT(actual.run.standardOutput, HasSubstr(std::string(32767, 'x') + "\r\n"));
  EXPECT_THAT(actual.run.standardOutput, Not(HasSubstr(std::string(32768, 'x'))));
}

// A count below the smallest normal 4-byte real is stored for a new area
// and shown as it is; a count that would be added to an existing area is
// passed over. The bar scale sums such counts exactly, like any other: two
// equal shares of 50%, with the bars of any two equal counts.
TEST(LogLines, ADenormalCountIsStoredForANewAreaAndPassedOverWhenAdded) {
  const BoardRun board = runOnLog(
      "12-22-26 06:00 Mail run\r\nMessages exported : 1E-40 in TINY\r\n"
      "Messages exported : 1E-40 in TINY\r\nMessages exported : 1E-40 in SMALL\r\n",
      "2026-12-23");
  EXPECT_EQ(board.run.exitStatus, 0);
  EXPECT_EQ(board.run.standardError,
            "quorvex: warning: MAIL.LOG line 3: export line not counted: the count is a denormal "
            "number (Illegal function call)\n");
  const std::string bar(50, '*');
  EXPECT_THAT(board.plain, HasSubstr("SMALL        1 =     9.99994610111476D-41 " + bar + "(50%)"));
  EXPECT_THAT(board.plain, HasSubstr("TINY         1 =     9.99994610111476D-41 " + bar + "(50%)"));
}

TEST(LogLines, TwoDigitYearsLieInTheCenturyNearestToday) {
  struct Case {
    const char* today;
    std::string log;
    const char* windowStart;
  };
  // In January 2000, 99 must mean 1999: 12-30-99 is then three days back and opens the window,
  // while 12-20-99, 13 days back, stays out. In 2026, 1999 is 27 years away and 2099 is 73, so
  // 06-15-99 is again old.
  const Case cases[] = {
      {"2000-01-02",
       "12-20-99 06:00 Mail run\r\nMessages exported : 100 in OLD\r\n"
       "12-30-99 06:00 Mail run\r\nMessages exported : 3 in NEW\r\n"
       "01-02-00 06:00 Mail run\r\nMessages exported : 2 in NEW\r\n",
       "Start -=> 12-30-99"},
      {"2026-12-23",
       "06-15-99 06:00 Mail run\r\nMessages exported : 100 in OLD\r\n"
       "12-20-26 06:00 Mail run\r\nMessages exported : 5 in NEW\r\n",
       "Start -=> 12-20-26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today);
    const BoardRun board = runOnLog(c.log, c.today);
    EXPECT_EQ(board.run.exitStatus, 0);
    EXPECT_THAT(board.run.standardOutput, HasSubstr(c.windowStart));
    EXPECT_THAT(board.plain, HasSubstr("NEW"));
    EXPECT_THAT(board.plain, Not(HasSubstr("OLD")));
    EXPECT_EQ(board.run.standardError, "");
  }
}

}  // namespace
}  // namespace quorvex::testing
