// Tests of the failure report's placement: on the screen from the row below
// the print position, with the closing line only when input and output are
// both the console; on the redirected stream the report line alone; the
// output being replaced dropped, and one more report for a file that fails
// to close.
#include "run/run_ends.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

class FailureReport : public ::testing::Test {
 protected:
  MemoryFileSystem disk;
  FileTable files{disk};
  StringSink sink;

  std::unique_ptr<Console> make(bool inputIsConsole, bool outputIsConsole) {
    ConsoleSetup setup;
    setup.inputIsConsole = inputIsConsole;
    setup.outputIsConsole = outputIsConsole;
    if (!outputIsConsole) setup.stream = &sink;
    setup.closingPause = std::chrono::milliseconds(0);
    return std::make_unique<Console>(setup);
  }
  static std::string row(const Console& console, int number) {
    std::string text = console.screen().rowText(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  static RunFailure failure(FailureCode code) { return RunFailure(code, FailurePlace{1, 2}); }
};

TEST_F(FailureReport, OnTheClearedScreenOfAnInteractiveRun) {
  auto console = make(true, true);
  console->clearScreen();
  EXPECT_EQ(reportFailure(failure(FailureCode::fileNotFound), *console, files), 53);
  EXPECT_EQ(row(*console, 1), "");
  EXPECT_EQ(row(*console, 2), "File not found in module QUORVEX  at address 0001:0002");
  EXPECT_EQ(row(*console, 3), "");
  EXPECT_EQ(row(*console, 4), "Hit any key to return to system");
  EXPECT_EQ(console->screen().printRow, 5);
}

TEST_F(FailureReport, ContinuesBelowThePrintPositionInsideTheWindow) {
  auto console = make(true, true);
  console->clearScreen();
  console->setTextWindow(3, 20);
  for (int i = 0; i < 30; ++i) console->printText("line", PrintEnding::lineEnd);
  console->printText("half a line", PrintEnding::noLineEnd);
  reportFailure(failure(FailureCode::diskFull), *console, files);
  EXPECT_EQ(row(*console, 16), "half a line");
  EXPECT_EQ(row(*console, 17), "Disk full in module QUORVEX  at address 0001:0002");
  EXPECT_EQ(row(*console, 19), "Hit any key to return to system");
  EXPECT_EQ(console->screen().printRow, 20);
}

TEST_F(FailureReport, NoClosingLineWithInputRedirected) {
  auto console = make(false, true);
  console->clearScreen();
  reportFailure(failure(FailureCode::fileNotFound), *console, files);
  EXPECT_EQ(row(*console, 2), "File not found in module QUORVEX  at address 0001:0002");
  EXPECT_EQ(row(*console, 4), "");
  EXPECT_EQ(console->screen().printRow, 3);
}

TEST_F(FailureReport, TheRedirectedStreamGetsTheReportLineOnly) {
  auto console = make(true, false);
  console->printText("Searching for Date ", PrintEnding::noLineEnd);
  EXPECT_EQ(reportFailure(failure(FailureCode::badFileNameOrNumber), *console, files), 52);
  console->finish();
  EXPECT_EQ(sink.bytes(),
            "Searching for Date \r\nBad file name or number in module QUORVEX  at address "
            "0001:0002\r\n");
}

// The output being replaced is dropped and keeps its old file; a file
// written in place is flushed and closed, and a failure there gives one
// more report.
TEST_F(FailureReport, AFileFailingToCloseGivesOneMoreReport) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "written in place" : "replaced");
    const std::size_t start = sink.bytes().size();
    disk.addFile("C:\\BULLETIN.TXT", "old");
    disk.setWrittenInPlace("C:\\BULLETIN.TXT", inPlace);
    disk.setFreeSpace(10);
    files.openLineFile("BULLETIN.TXT", 1, FileMode::output);
    files.writeLine(1, "0123456789");
    auto console = make(true, false);
    EXPECT_EQ(reportFailure(failure(FailureCode::illegalFunctionCall), *console, files), 5);
    const std::string bytes = sink.bytes().substr(start);
    EXPECT_EQ(bytes.find("\r\nIllegal function call in module QUORVEX  at address 0001:0002\r\n"),
              0U);
    EXPECT_EQ(bytes.find("\r\nDisk full in module QUORVEX  at address ") != std::string::npos,
              inPlace);
    EXPECT_EQ(disk.fileContents("C:\\BULLETIN.TXT"), inPlace ? "0123456789" : "old");
    EXPECT_EQ(disk.openHandleCount(), 0U);
  }
}

}  // namespace
}  // namespace quorvex
