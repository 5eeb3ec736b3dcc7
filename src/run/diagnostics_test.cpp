// The lines for standard error: a failure names what it concerns with the
// parts it knows, and the record gives its failures before its warnings.
#include "run/diagnostics.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// The place {1, 2} is a filler: failureDiagnostic reads only the code and the subject, so the
// place never shows in an expected line.
RunFailure failureWith(FailureCode code, FailureSubject subject) {
  return RunFailure(code, FailurePlace{1, 2}, std::move(subject));
}

TEST(Diagnostics, AFailureNamesThePartsItKnows) {
  struct Case {
    FailureCode code;
    FailureSubject subject;
    std::string line;
  };
  const Case cases[] = {
      {FailureCode::fileNotFound,
       {"MAILRUN.LOG", 6, "/bbs/logs/MAILRUN.LOG", ENOENT},
       "quorvex: MAILRUN.LOG (QUORVEX.CFG line 6, /bbs/logs/MAILRUN.LOG): File not found (No such "
       "file or directory)\n"},
      {FailureCode::diskFull,
       {"NOTUSED.LST", 0, "/bbs/NOTUSED.LST", ENOSPC},
       "quorvex: NOTUSED.LST (/bbs/NOTUSED.LST): Disk full (No space left on device)\n"},
      {FailureCode::deviceUnavailable,
       {"D:\\MAIL.LOG", 6, "", 0},
       "quorvex: D:\\MAIL.LOG (QUORVEX.CFG line 6): Device unavailable\n"},
      {FailureCode::typeMismatch, {"", 9, "", 0}, "quorvex: QUORVEX.CFG line 9: Type mismatch\n"},
      {FailureCode::overflow, {"", 32768, "", 0}, "quorvex: QUORVEX.CFG line 32768: Overflow\n"},
      // Paths from the configuration and the disk, with their control bytes shown as '?'.
      {FailureCode::fileNotFound,
       {"LOG\x1b]0;X\x07\x9b", 6, "/bbs/\x1b[2J\x7f\x80/LOG\x1b]0;X\x07\x9b", ENOENT},
       "quorvex: LOG?]0;X?? (QUORVEX.CFG line 6, /bbs/?[2J?"
       "?/LOG?]0;X?"
       "?): File not found (No such "
       "file or directory)\n"},
      {FailureCode::outOfMemory, {}, "quorvex: Out of memory\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureDiagnostic(failureWith(c.code, c.subject)), c.line);
  }
}

TEST(Diagnostics, ANormalRunSaysNothingAndAFailedOneGivesFailuresFirst) {
  RunRecord record;
  EXPECT_EQ(diagnosticsText(record), "");
  // The warning is added first yet expected last: diagnosticsText sets the order, not the sequence
  // in which the record was filled.
  record.warnings.add(WarningKind::lineCut, "MAIL.LOG", 3, "line cut to 32767 characters");
  // A host error of 0 and no reason leave nothing after "Disk full".
  record.failure = failureWith(FailureCode::diskFull, {"B.TXT", 7, "/B.TXT", 0});
  record.closingFailures.push_back(failureWith(FailureCode::diskFull, {"B.ANS", 8, "/B.ANS", 0}));
  EXPECT_EQ(diagnosticsText(record),
            "quorvex: B.TXT (QUORVEX.CFG line 7, /B.TXT): Disk full\n"
            "quorvex: B.ANS (QUORVEX.CFG line 8, /B.ANS): Disk full\n"
            "quorvex: warning: MAIL.LOG line 3: line cut to 32767 characters\n");
}

}  // namespace
}  // namespace quorvex
