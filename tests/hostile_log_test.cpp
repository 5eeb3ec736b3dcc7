// Hostile logs with standard output redirected: the run finishes with its
// three files or ends with its report and the failure's status, it neither
// crashes nor hangs (each run is killed after a time-out), and the stream
// carries the log's lines as they are, as the rules of the redirected stream
// say.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "basic/failure.hpp"
#include "hostile_logs.hpp"
#include "testing/gzipped.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

constexpr int timeOutSeconds = 30;

class HostileLogRedirected : public ::testing::Test {
 protected:
  // runProgram waits for as long as the program runs: the program is run
  // through a wrapper that kills it after the time-out.
  static void SetUpTestSuite() {
    const char* binary = std::getenv("QUORVEX_BINARY");
    ASSERT_NE(binary, nullptr) << "QUORVEX_BINARY is not set";
    realBinary_ = binary;
    wrapperDirectory_ = std::make_unique<TempDirectory>();
    wrapperDirectory_->write("quorvex", "#!/bin/sh\nexec timeout -s KILL " +
                                            std::to_string(timeOutSeconds) + " '" + realBinary_ +
                                            "' \"$@\"\n");
    const std::string wrapper = (wrapperDirectory_->path() / "quorvex").string();
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    setenv("QUORVEX_BINARY", wrapper.c_str(), 1);
  }
  static void TearDownTestSuite() {
    setenv("QUORVEX_BINARY", realBinary_.c_str(), 1);
    wrapperDirectory_.reset();
  }

  static inline std::string realBinary_;
  static inline std::unique_ptr<TempDirectory> wrapperDirectory_;
};

// The stream of a failed run ends with a line end, the report line for the
// status and a line end.
void expectReportAtTheEnd(const std::string& stream, int status) {
  const std::string message(failureMessage(static_cast<FailureCode>(status)));
  ASSERT_GE(stream.size(), 4u);
  const std::size_t lineEnd = stream.rfind("\r\n", stream.size() - 3);
  ASSERT_NE(lineEnd, std::string::npos) << "no line end before the report";
  const std::string line = stream.substr(lineEnd + 2);
  const std::regex report(reportLinePattern(message));
  EXPECT_TRUE(std::regex_match(line, report)) << "the stream ends with: " << line;
}

TEST_F(HostileLogRedirected, RunEndsAsSpecifiedAndTheStreamCarriesTheLines) {
  for (const HostileLog& hostile : hostileLogs()) {
    SCOPED_TRACE(hostile.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
    dir.write("MAIL.LOG", hostile.bytes);
    const ProgramRun run = runProgram(dir.path());
    ASSERT_NE(run.exitStatus, -1) << "crashed, or killed after " << timeOutSeconds << " s";
    if (hostile.status >= 0) {
      EXPECT_EQ(run.exitStatus, hostile.status);
    }
    const bool finished = run.exitStatus == 0;
    EXPECT_EQ(dir.exists("BULLETIN.TXT"), finished);
    EXPECT_EQ(dir.exists("BULLETIN.ANS"), finished);
    EXPECT_EQ(dir.exists("NOTUSED.LST"), finished);
    if (!finished) expectReportAtTheEnd(run.standardOutput, run.exitStatus);
    for (const std::string& piece : hostile.streamHolds) {
      EXPECT_NE(run.standardOutput.find(piece), std::string::npos)
          << "the stream lacks a piece of " << piece.size() << " bytes";
    }
    // A byte 26 with more after it ends nothing.
    if (hostile.bytes.find("AFTER the byte 26") != std::string::npos) {
      EXPECT_NE(run.standardOutput.find("\x1a\x1b]2;AFTER\x07"
                                        "AFTER the byte 26\r\n"),
                std::string::npos);
    }
  }
}

// Lists the control bytes left in a file's bytes once the ANSI bulletin's
// own colour sequences and the CR LF line ends are removed; an empty string
// means there are none.
std::string controlsLeftIn(const std::string& bytes) {
  static const std::regex ownSequences("\x1b\\[[0-9;]*m|\r\n");
  std::string controls;
  for (const char c : std::regex_replace(bytes, ownSequences, "")) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) controls += std::to_string(code) + " ";
  }
  return controls;
}

// Area names that would act on a caller's terminal reach the bulletins and
// NOTUSED.LST with '?' for each control byte (bytes of 128 and more are
// code page 437 characters and stay), while each name is still its own
// area. The output redirected to a file carries the lines unchanged.
TEST_F(HostileLogRedirected, ControlBytesOfAreaNamesReachTheFilesAsQuestionMarks) {
  // The first characters of the dated lines become the bulletins' dates:
  // their sort keys are 930406 and 930407 whatever their third and sixth
  // bytes are.
  const std::string log =
      "04\x1b"
      "06\a93 22:00 Mail run\r\n"
      "04-07\x1b"
      "93 22:00 Mail run\r\n"
      "Messages exported : 5 in \x1b[2J\x1b[H\r\n"
      "Messages exported : 3 in TAB\tA\r\n"
      "Messages exported : 2 in TAB?A\r\n"
      "Messages exported : 1 in \xc2\x9b"
      "CSI\r\n"
      "Messages exported : 0 in BEL\x07\x7f\r\n";
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
  dir.write("MAIL.LOG", log);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.standardOutputFile = dir.path() / "SCREEN.OUT";
  const ProgramRun run = runProgram(dir.path(), options);
  ASSERT_EQ(run.exitStatus, 0);
  for (const std::string name : {"BULLETIN.TXT", "BULLETIN.ANS", "NOTUSED.LST"}) {
    SCOPED_TRACE(name);
    const std::string contents = dir.read(name);
    EXPECT_EQ(controlsLeftIn(contents), "");
    if (name == "NOTUSED.LST") continue;
    EXPECT_NE(
        contents.find("     04?06?93                          2                         04-07?93"),
        std::string::npos);
    EXPECT_NE(contents.find("?[2J?[H      1 =     5 "), std::string::npos);
    const std::size_t first = contents.find("TAB?A   ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(contents.find("TAB?A   ", first + 1), std::string::npos)
        << "the two areas became one";
    EXPECT_NE(contents.find("\xc2\x9b"
                            "CSI        1 =     1 "),
              std::string::npos);
    EXPECT_NE(contents.find("BEL??        1 =     0 "), std::string::npos);
  }
  EXPECT_EQ(dir.read("NOTUSED.LST"),
            "BEL??    has exported 0 messages for 7 days. As of 04-07-1993\r\n");
  // The echoed output holds the log's lines, line ends included.
  EXPECT_NE(dir.read("SCREEN.OUT").find(log.substr(log.find("\r\n") + 2)), std::string::npos);
}

// Logs made to cost: long runs of end bytes, plain and in a gzip copy; a
// gzip copy naming thousands of long areas beyond the full table; a gzip
// copy that inflates to many NUL bytes. Each run ends normally and holds
// no more than 16 MiB at any moment, whatever the size of what it reads.
TEST(HostileShapes, EachRunEndsNormallyInBoundedMemory) {
#if defined(QUORVEX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' own memory is no measure of the program's";
#endif
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "GNU time (/usr/bin/time) is missing";
  const std::string older = "12-20-26 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
  const std::string today = "12-22-26 06:00 Mail run\r\nMessages exported : 4 in GENERAL\r\n";
  std::string endBytes;
  for (int i = 0; i < 270000; ++i) endBytes += "\x1a\r\n";
  std::string leftOut;
  for (int i = 1; i <= 1000; ++i)
    leftOut += "Messages exported : 1 in A" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 30000; ++i) {
    leftOut += "Messages exported : 2 in L" + std::string(1000, 'N') + std::to_string(i) + "\r\n";
  }
  struct Shape {
    const char* name;
    std::string log;
    std::string gzippedCopy;  // MAIL.LOG.1.gz, none when empty
  };
  const Shape shapes[] = {
      {"byte 26 runs in the log", older + endBytes + "x\r\n" + today, ""},
      {"byte 26 runs in a gzip copy", today, gzipped(older + endBytes + endBytes + "x\r\n")},
      {"long areas left out, in a gzip copy", today, gzipped(older + leftOut)},
      {"NUL bytes in a gzip copy", today,
       gzipped(older + std::string(std::size_t{32} << 20, '\0'))},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
    dir.write("MAIL.LOG", shape.log);
    if (!shape.gzippedCopy.empty()) dir.write("MAIL.LOG.1.gz", shape.gzippedCopy);
    ProgramOptions options;
    options.fakeDate = "2026-12-22";
    options.standardOutputFile = "/dev/null";
    // GNU time reports the program's own peak, which a child of this large
    // test process would not (a fork starts with the parent's pages).
    const std::string peakFile = (dir.path() / "peak-kib").string();
    options.wrapper = {"/usr/bin/time", "-f", "%M", "-o", peakFile};
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(dir.read("BULLETIN.TXT").find("GENERAL"), std::string::npos);
    EXPECT_LT(std::stol(dir.read("peak-kib")), 16 * 1024);
  }
}

}  // namespace
}  // namespace quorvex::testing
