// The whole run sequence in process, on the in-memory disk and the
// redirected screen stream, for what cannot be staged on a real disk in
// time: a missing configuration taken away or replaced by a directory by
// someone else between its creation and its opening for reading.
#include "run/run_sequence.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"
#include "testing/program_runner.hpp"

namespace quorvex {
namespace {

using ::testing::MatchesRegex;

const std::string configName = "C:\\BBS\\QUORVEX.CFG";
const std::string outputNames[] = {"C:\\BBS\\BULLETIN.TXT", "C:\\BBS\\BULLETIN.ANS",
                                   "C:\\BBS\\NOTUSED.LST"};

struct InProcessRun {
  int status = -1;
  std::string stream;
};

// One run as the program's entry makes it, a failure reported at the end.
InProcessRun runOn(MemoryFileSystem& disk) {
  FileTable files(disk);
  StringSink screen;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  ScriptedKeys keys;
  Console console{ConsoleSetup{.stream = &screen, .keys = &keys, .clock = &clock}};
  auto record = std::make_unique<RunRecord>();
  InProcessRun run;
  run.status = runAndReport(files, console, *record);
  run.stream = screen.bytes();
  return run;
}

TEST(RunSequence, ConfigurationChangedAfterItsCreationEndsTheRunWhenItIsRead) {
  struct Case {
    const char* name;
    std::function<void(MemoryFileSystem&)> change;
    std::string message;  // empty: the run ends normally
    int status;
  };
  const Case cases[] = {
      {"left alone", [](MemoryFileSystem& disk) { disk.addFile(configName, "short\r\n"); }, "", 0},
      {"taken away", [](MemoryFileSystem& disk) { disk.removeEntry(configName); }, "File not found",
       53},
      {"replaced by a directory",
       [](MemoryFileSystem& disk) {
         disk.removeEntry(configName);
         disk.addDirectory(configName);
       },
       "Path/File access error", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    disk.setCurrentDirectory("BBS");
    int readOpenings = 0;
    disk.setOpenHook([&](std::string_view fullName, DiskAccess access) {
      // The first opening finds no file, which is then created.
      if (fullName == configName && access == DiskAccess::read && readOpenings++ == 1) {
        c.change(disk);
      }
    });
    const InProcessRun run = runOn(disk);
    EXPECT_EQ(readOpenings, 2);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(disk.openHandleCount(), 0U);
    if (c.message.empty()) {
      EXPECT_EQ(run.stream, "");
      EXPECT_EQ(disk.fileContents(configName), "short\r\n");
      continue;
    }
    // Nothing was shown before the report: the screen had not been cleared.
    EXPECT_THAT(run.stream, MatchesRegex("\r\n" + testing::reportLinePattern(c.message)));
    for (const std::string& name : outputNames) EXPECT_FALSE(disk.hasFile(name)) << name;
  }
}

}  // namespace
}  // namespace quorvex
