// The echo of a long log on the real standard output, both a pipe and a
// regular file, compared with the same run in process on the in-memory
// disk, whose stream copies every byte.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "run/run_sequence.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

// Thousands of mail runs, each a short dated line followed by plain and
// export lines that are echoed, so that the echo fills the output buffer
// several times over.
std::string longLog() {
  std::string log;
  for (int run = 0; run < 3000; ++run) {
    log += "04-07-93\r\n";
    for (int line = 0; line < 2 + run % 4; ++line) {
      log += "  Scanning AREA" + std::to_string(line) + " of a board with a long name\r\n";
      log += "Messages exported : " + std::to_string(run % 40) + " in AREA" +
             std::to_string((run + line) % 30) + "\r\n";
    }
    if (run % 7 == 0) log += "an LF line\n";
  }
  return log;
}

std::string streamInProcess(const std::string& log, const std::string& config) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  disk.addFile("C:\\BBS\\MAIL.LOG", log);
  disk.addFile("C:\\BBS\\QUORVEX.CFG", config);
  FileTable files(disk);
  StringSink stream;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  ScriptedKeys keys;
  Console console{ConsoleSetup{.stream = &stream, .keys = &keys, .clock = &clock}};
  auto record = std::make_unique<RunRecord>();
  EXPECT_EQ(runAndReport(files, console, *record), 0);
  return stream.bytes();
}

TEST(EchoOutput, ALongLogReachesAPipeAndAFileByteForByte) {
  const std::string log = longLog();
  const std::string config = configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7");
  const std::string expected = streamInProcess(log, config);
  ASSERT_GT(expected.size(), log.size());

  TempDirectory dir;
  dir.write("MAIL.LOG", log);
  dir.write("QUORVEX.CFG", config);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  const ProgramRun piped = runProgram(dir.path(), options);
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_TRUE(piped.standardOutput == expected) << "through a pipe";

  options.standardOutputFile = dir.path() / "ECHO.TXT";
  const ProgramRun filed = runProgram(dir.path(), options);
  EXPECT_EQ(filed.exitStatus, 0);
  EXPECT_TRUE(dir.read("ECHO.TXT") == expected) << "into a file";
}

}  // namespace
}  // namespace quorvex::testing
