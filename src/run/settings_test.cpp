// Reading the configuration file into the settings.
#include "run/settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Runs loadSettings on configuration files held in a MemoryFileSystem and checks whether the run
// goes on, what is read, and which warnings or failures come out. loadText puts its text on a new
// disk and passes that disk to load, which makes the call and returns everything it filled in as
// one Loaded. Because loadText builds a disk per call, its cases cannot influence each other.
// Configurations that merely stop the run show up in goesOn and the warnings, while refused ones
// raise a RunFailure and give no Loaded at all.
constexpr const char* configPath = "C:\\BBS\\QUORVEX.CFG";

struct Loaded {
  bool goesOn = false;
  Settings settings;
  ConfigLines config;
  Warnings warnings;
};

// Takes the disk by reference so that a test can still look at its files after the call.
Loaded load(MemoryFileSystem& disk) {
  FileTable files(disk);
  Loaded loaded;
  loaded.goesOn = loadSettings(files, loaded.settings, loaded.config, loaded.warnings);
  // Number 1 being free again shows that the configuration file was closed. A raised failure
  // leaves before this check, so it covers only calls that return.
  EXPECT_EQ(files.freeFileNumber(), 1) << "a file was left open";
  return loaded;
}

Loaded loadText(const std::string& text) {
  MemoryFileSystem disk;
  // The configuration is known by its bare name, so the current directory has to be the one in
  // configPath.
  disk.setCurrentDirectory("BBS");
  disk.addFile(configPath, text);
  return load(disk);
}

TEST(LoadSettings, MissingFileIsCreatedEmptyAndTheRunEnds) {
  // The disk is built here and not by loadText, which would add the file whose absence is being
  // tested.
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  Loaded loaded = load(disk);
  EXPECT_FALSE(loaded.goesOn);
  ASSERT_TRUE(disk.hasFile(configPath));
  EXPECT_EQ(disk.fileContents(configPath), "");
  // Only this warning: it already says that the lines are missing.
  EXPECT_EQ(loaded.warnings.text(),
            "quorvex: warning: QUORVEX.CFG: created empty: fill in lines 6 to 9, see quorvex(1)\n");
}

TEST(LoadSettings, ConfigurationsThatDoNothingSaySo) {
  struct Case {
    const char* name;
    std::string text;
    std::string warnings;
  };
  const std::string nine = "1\r\n2\r\n3\r\n4\r\n5\r\nMAIL.LOG\r\nB.TXT\r\nB.ANS\r\n";
  const Case cases[] = {
      {"an empty file", "",
       "quorvex: warning: QUORVEX.CFG: only 0 of its 9 lines: fill in lines 1 to 9, see "
       "quorvex(1)\n"},
      {"an end marker on line 7", "1\n2\n3\n4\n5\nMAIL.LOG\nENDCFG:\n8\n9\n",
       "quorvex: warning: QUORVEX.CFG: only 7 of its 9 lines: fill in lines 8 to 9, see "
       "quorvex(1)\n"},
      {"a window of 1.5 days", nine + "1.5\r\n",
       "quorvex: warning: QUORVEX.CFG line 9: a window of 1.5 days takes no dated line: 2 or more "
       "are needed\n"},
      {"a window of -3 days", nine + "-3\r\n",
       "quorvex: warning: QUORVEX.CFG line 9: a window of -3 days takes no dated line: 2 or more "
       "are needed\n"},
      {"a window of 2 days", nine + "2\r\n", ""},
      {"a window of 7 days and a word", nine + "7 days\r\n", ""},
      // A line 9 that is not a number reads as 0, and the warning quotes it.
      {"a window in words", nine + "two weeks\r\n",
       "quorvex: warning: QUORVEX.CFG line 9: 'two weeks' is no number: read as a window of 0 "
       "days, which takes no dated line\n"},
      {"a window of letters", nine + "abc\r\n",
       "quorvex: warning: QUORVEX.CFG line 9: 'abc' is no number: read as a window of 0 days, "
       "which takes no dated line\n"},
      {"an empty window", nine + "\r\n",
       "quorvex: warning: QUORVEX.CFG line 9: a window of 0 days takes no dated line: 2 or more "
       "are needed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so an empty expectation also proves that nothing was warned
    // about.
    EXPECT_EQ(loadText(c.text).warnings.text(), c.warnings);
  }
}

TEST(LoadSettings, LinesSixToNineBecomeTheSettings) {
  Loaded loaded = loadText(
      "title\r\n\r\n3\r\n4\r\n5\r\n  MAIL.LOG  \r\nBULL.TXT\r\n\tBULL.ANS\r\n  7.5 days\r\n");
  ASSERT_TRUE(loaded.goesOn);
  EXPECT_EQ(loaded.config.configLineCount, 9.0F);
  EXPECT_EQ(loaded.config.lines[2], "");  // a blank line counts and is kept empty
  // Each path with the line that gave it, for the diagnostics of its file.
  auto named = [](const ConfiguredPath& path) {
    return path.path + " line " + std::to_string(path.configLine);
  };
  EXPECT_EQ(named(loaded.settings.logPath), "MAIL.LOG line 6");
  EXPECT_EQ(named(loaded.settings.plainBulletinPath), "BULL.TXT line 7");
  EXPECT_EQ(named(loaded.settings.ansiBulletinPath), "\tBULL.ANS line 8");  // a tab is not trimmed
  EXPECT_EQ(loaded.settings.days, 7.5F);
  EXPECT_EQ(named(loaded.settings.unusedListPath), "NOTUSED.LST line 0");
}

TEST(LoadSettings, TheEndMarkerCountsAndStopsReading) {
  struct Case {
    const char* name;
    std::string text;
    bool goesOn;
    float count;
  };
  // Eight lines plus the marker count as 9, just enough to go on; without the marker the same
  // eight stop the run. A last line without a line end counts too.
  const Case cases[] = {
      {"eight lines and the marker", "1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\nENDCFG:\r\n", true,
       9},
      {"marker on line 4 in lower case behind blanks, text after it",
       "1\r\n2\r\n3\r\n   endcfg: the end\r\n5\r\nL\r\nP\r\nA\r\n9\r\n", false, 4},
      {"nine lines without a marker", "1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\n9", true, 9},
      {"eight lines", "1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\n", false, 8},
      {"ENDCFG without its colon is a line", "1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\nENDCFG\r\n",
       true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = loadText(c.text);
    EXPECT_EQ(loaded.goesOn, c.goesOn);
    EXPECT_EQ(loaded.config.configLineCount, c.count);
  }
  Loaded afterMarker = loadText("1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\nendcfg:\r\n10\r\n11\r\n");
  EXPECT_EQ(afterMarker.settings.days, 0.0F);
  EXPECT_EQ(afterMarker.config.lines[10], "");
}

TEST(LoadSettings, LinesBeyondTwentyCountButAreNotKept) {
  std::string text;
  // Each line holds its own number, so a value read back tells which line it came from.
  for (int line = 1; line <= 25; ++line) text += std::to_string(line) + "\r\n";
  Loaded loaded = loadText(text);
  ASSERT_TRUE(loaded.goesOn);
  EXPECT_EQ(loaded.config.configLineCount, 25.0F);
  EXPECT_EQ(loaded.config.lines[20], "20");
  EXPECT_EQ(loaded.settings.days, 9.0F);
}

// The line count is rounded to a 16-bit integer at every line: line 32768
// (before the end or the marker) overflows, and the failure names that
// line. A marker as line 32768 ends the reading before the overflow.
TEST(LoadSettings, ALineCountBeyondSixteenBitsEndsTheRunNamingItsLine) {
  std::string lines;
  for (int line = 1; line <= 32767; ++line) lines += "9\r\n";
  const std::optional<RunFailure> failure =
      testing::failureRaisedBy([&] { loadText(lines + "line 32768\r\nENDCFG:\r\n"); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code(), FailureCode::overflow);
  EXPECT_EQ(failure->subject().configLine, 32768);
  EXPECT_EQ(failure->subject().pathAsWritten, "");
  // The overflow needs neither a line end nor a following line.
  EXPECT_FAILS_WITH(loadText(lines + "line 32768"), FailureCode::overflow);

  const Loaded marked = loadText(lines + "ENDCFG:\r\nline 32769\r\n");
  EXPECT_TRUE(marked.goesOn);
  // One more than 16 bits can hold, yet exact as a 4-byte real.
  EXPECT_EQ(marked.config.configLineCount, 32768.0F);
}

TEST(LoadSettings, ARefusedWindowNumberEndsTheRun) {
  struct Refused {
    const char* line;
    FailureCode code;
  };
  // A window beyond the range of a 4-byte real overflows, even where the
  // 8-byte reading holds it.
  const Refused cases[] = {{"%", FailureCode::typeMismatch},
                           {"1E39", FailureCode::overflow},
                           {"-30E63", FailureCode::overflow},
                           {"1D400", FailureCode::overflow}};
  for (const Refused& c : cases) {
    EXPECT_FAILS_WITH(
        loadText(std::string("1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\n") + c.line + "\r\n"), c.code)
        << c.line;
  }
  // Just under the largest 4-byte real, so it is accepted where 1E39 is not.
  EXPECT_EQ(loadText("1\r\n2\r\n3\r\n4\r\n5\r\nL\r\nP\r\nA\r\n3.402823E+38\r\n").settings.days,
            3.402823E+38F);
}

}  // namespace
}  // namespace quorvex
