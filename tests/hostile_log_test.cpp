// Hostile logs with standard output redirected: the run finishes with its
// three files or ends with its report and the failure's status, it neither
// crashes nor hangs (each run is killed after a time-out), and the stream
// carries the log's lines as they are, as the rules of the redirected stream
// say.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "basic/failure.hpp"
#include "hostile_logs.hpp"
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
    // Nothing after a ^Z is read.
    EXPECT_EQ(run.standardOutput.find("NEVER"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvex::testing
