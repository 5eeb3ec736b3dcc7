// Whole runs of the program on small logs, compared byte for byte with the
// golden files under tests/golden: the plain bulletin, the ANSI bulletin,
// NOTUSED.LST and the redirected screen stream. The golden files are kept
// with LF line ends and the ANSI one in an escaped form (ESC as \e, the
// block byte 219 as #) so that they read as text; the comparison turns them
// back into the exact bytes.
//
// week: seven dates after one older date, the rows of an export total of 48
// at scale 1 with equal counts and an area removed from service.
// scale: a bar of exactly 50 cells and 29 of 100 messages giving 29.
// negative: a negative count, drawn with no cells, that puts the scale at 4.
// history: the two bulletins of a history store that one run filled from
// a log of fourteen months: the store's first and last day as the period,
// the areas by all-time messages, one quiet for a year removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

std::string goldenText(const std::string& name) {
  const std::filesystem::path golden = QUORVEX_GOLDEN_DIR;
  std::ifstream in(golden / name, std::ios::binary);
  if (!in) throw std::runtime_error("no golden file " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string withCrLf(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::string withoutCr(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c != '\r') text += c;
  }
  return text;
}

// The ANSI bulletin as its golden file shows it.
std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\x1b') {
      text += "\\e";
    } else if (c == '\xdb') {
      text += '#';
    } else {
      text += c;
    }
  }
  return text;
}

struct GoldenCase {
  std::string run;
  std::vector<std::string> files;  // "screen.txt" is standard output
};

TEST(BulletinGolden, WholeRunsGiveTheGoldenBytes) {
  const std::vector<GoldenCase> cases = {
      {"week", {"BULLETIN.TXT", "BULLETIN.ANS", "NOTUSED.LST", "screen.txt"}},
      {"scale", {"BULLETIN.TXT", "NOTUSED.LST"}},
      {"negative", {"BULLETIN.TXT", "NOTUSED.LST"}},
  };
  // A configuration and a log written on Linux (lines ended by LF alone)
  // produce the same bytes as the CR LF pair.
  for (const bool lineFeedsOnly : {false, true}) {
    for (const GoldenCase& c : cases) {
      SCOPED_TRACE(c.run + (lineFeedsOnly ? " with LF line ends" : " with CR LF line ends"));
      TempDirectory dir;
      const std::string config = configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8");
      const std::string log = goldenText(c.run + "/MAIL.LOG");
      dir.write("QUORVEX.CFG", lineFeedsOnly ? withoutCr(config) : config);
      dir.write("MAIL.LOG", lineFeedsOnly ? log : withCrLf(log));
      ProgramOptions options;
      options.fakeDate = "1993-04-07";
      const ProgramRun run = runProgram(dir.path(), options);
      EXPECT_EQ(run.exitStatus, 0);
      for (const std::string& file : c.files) {
        SCOPED_TRACE(file);
        const std::string expected = withCrLf(goldenText(c.run + "/" + file));
        if (file == "screen.txt") {
          EXPECT_EQ(run.standardOutput, expected);
        } else if (file == "BULLETIN.ANS") {
          ASSERT_TRUE(dir.exists(file));
          EXPECT_EQ(escaped(dir.read(file)), expected);
        } else {
          ASSERT_TRUE(dir.exists(file));
          EXPECT_EQ(dir.read(file), expected);
        }
      }
    }
  }
}

TEST(BulletinGolden, TheHistoryBulletinsGiveTheGoldenBytes) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
  dir.write("MAIL.LOG", withCrLf(goldenText("history/MAIL.LOG")));
  ProgramOptions options;
  options.fakeDate = "2027-01-05";
  options.furtherArguments = {"--history=HISTORY.DB", "--history-bulletin=HISTORY.TXT",
                              "--history-ansi=HISTORY.ANS"};
  const ProgramRun run = runProgram(dir.path(), options);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(dir.read("HISTORY.TXT"), withCrLf(goldenText("history/HISTORY.TXT")));
  EXPECT_EQ(escaped(dir.read("HISTORY.ANS")), withCrLf(goldenText("history/HISTORY.ANS")));
}

}  // namespace
}  // namespace quorvex::testing
