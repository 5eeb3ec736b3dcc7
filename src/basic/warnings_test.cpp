// The warnings' lines for standard error: their format, and the summary
// that replaces all warnings of a kind beyond the first ten.
#include "basic/warnings.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Warnings, LinesNameTheSubjectAndTheLineWhenThereIsOne) {
  Warnings warnings;
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(warnings.text(), "");
  warnings.add(WarningKind::configurationShort, "QUORVEX.CFG", 0, "only 4 lines");
  warnings.add(WarningKind::exportLineNotCounted, "MAIL.LOG", 12345, "no IN after the count");
  EXPECT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.text(),
            "quorvex: warning: QUORVEX.CFG: only 4 lines\n"
            "quorvex: warning: MAIL.LOG line 12345: no IN after the count\n");
}

// A path and an area name come from outside: standard error gets their
// control bytes as '?' (the C1 controls 128 to 159 too, not the bytes
// around them), in the line and in the summary of a kind.
TEST(Warnings, ControlBytesOfTheSubjectAndTheMessageAreShownAsQuestionMarks) {
  Warnings warnings;
  for (int line = 1; line <= 11; ++line) {
    warnings.add(WarningKind::exportLineNotCounted, "MAIL\x1b]0;X\x07.LOG\x9f", line, "bad");
  }
  warnings.add(WarningKind::areasLeftOut, "LOG\x7f", 0,
               "the first \x1b[?1049hAREA\x9b\x7e\x80\xa0");
  const std::string text = warnings.text();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "quorvex: warning: MAIL?]0;X?.LOG? line 1: bad\n");
  EXPECT_NE(text.find("quorvex: warning: LOG?: the first ?[?1049hAREA?~?\xa0\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("quorvex: warning: MAIL?]0;X?.LOG?: 1 more export lines not counted\n"),
            std::string::npos)
      << text;
}

TEST(Warnings, BeyondTenOfAKindOnlyTheirNumberIsGiven) {
  Warnings warnings;
  std::string expected;
  for (int line = 1; line <= 25; ++line) {
    warnings.add(WarningKind::exportLineNotCounted, "MAIL.LOG", line, "bad");
    if (line <= 10)
      expected += "quorvex: warning: MAIL.LOG line " + std::to_string(line) + ": bad\n";
    // Another kind keeps its own ten.
    if (line == 20) warnings.add(WarningKind::lineCut, "MAIL.LOG", 99, "cut");
  }
  expected += "quorvex: warning: MAIL.LOG line 99: cut\n";
  expected += "quorvex: warning: MAIL.LOG: 15 more export lines not counted\n";
  EXPECT_EQ(warnings.count(WarningKind::exportLineNotCounted), 25);
  EXPECT_EQ(warnings.count(WarningKind::lineCut), 1);
  EXPECT_EQ(warnings.total(), 26);  // including the ones only counted
  EXPECT_EQ(warnings.text(), expected);
}

}  // namespace
}  // namespace quorvex
