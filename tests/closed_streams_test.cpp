// Runs started with a standard stream closed. The files that the run opens
// never get that stream's file descriptor: the log is not read as
// keystrokes, the scan's output and the warnings go to the null device
// rather than into a file, and the outputs are those of a run with every
// stream open.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

// Today's date as the log writes it. The runs use the real clock, because a
// preloaded clock library would itself open a file on the closed stream's
// descriptor.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  return date;
}

// A 'q' in the log would stop a scan that read the log as keys; the line
// that is not a valid export line gives a warning.
std::string logWithKeys() {
  return "q\r\nQ\r\n" + today() +
         " 01:00 Mail run\r\n"
         "Messages exported : 12 in GENERAL\r\n"
         "Messages exported : 7 in\r\n"
         "Messages exported : 4 in QUIT\r\n";
}

struct Outputs {
  int status = -1;
  std::vector<std::string> files;
};

Outputs runWith(const std::vector<std::string>& wrapper) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
  dir.write("MAIL.LOG", logWithKeys());
  ProgramOptions options;
  options.wrapper = wrapper;
  const ProgramRun run = runProgram(dir.path(), options);
  Outputs outputs{run.exitStatus, {}};
  for (const std::string& name : outputNames) outputs.files.push_back(dir.read(name));
  outputs.files.push_back(dir.read("MAIL.LOG"));
  outputs.files.push_back(dir.read("QUORVEX.CFG"));
  return outputs;
}

TEST(ClosedStreams, EachClosedStreamLeavesTheRunAsWithAllOpen) {
  const Outputs open = runWith({});
  ASSERT_EQ(open.status, 0);
  ASSERT_NE(open.files[0].find("QUIT"), std::string::npos) << "the scan stopped early";
  for (const char* stream : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("descriptor ") + stream + " closed");
    const Outputs closed =
        runWith({"sh", "-c", std::string("exec \"$@\" ") + stream + ">&-", "sh"});
    EXPECT_EQ(closed.status, 0);
    ASSERT_EQ(closed.files.size(), open.files.size());
    for (std::size_t i = 0; i < open.files.size(); ++i) EXPECT_EQ(closed.files[i], open.files[i]);
  }
}

}  // namespace
}  // namespace quorvex::testing
