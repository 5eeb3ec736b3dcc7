// Whole runs that meet a file they cannot use: an output that is read-only,
// locked by another process, a directory or a full device; a log or a
// configuration that is a directory; and a reader of standard output that
// goes away. A failing output ends the run with its own report and status,
// leaves the files written before it complete and the ones after it
// untouched; a closed pipe on standard output changes nothing on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board_logs.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

using ::testing::MatchesRegex;

const std::string& smallLog = smallBoardLog;

// Lines that are only echoed: several times the 64 KiB that the program's
// output buffer and a pipe hold, so that writes come after the reader left.
std::string echoedLines() {
  std::string lines;
  for (int pass = 1; pass <= 5000; ++pass) {
    lines += "Packing message base, pass " + std::to_string(pass) + " of 5000\r\n";
  }
  return lines;
}

void writeBoard(const TempDirectory& dir, const std::string& moreLines = "") {
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", outputNames[0], outputNames[1], "8"));
  dir.write("MAIL.LOG", smallLog + moreLines);
}

ProgramOptions onTheDay() {
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  return options;
}

// The three outputs of a run that nothing disturbs.
const std::array<std::string, 3>& completeOutputs() {
  static const std::array<std::string, 3> complete = [] {
    TempDirectory dir;
    writeBoard(dir);
    const ProgramRun run = runProgram(dir.path(), onTheDay());
    EXPECT_EQ(run.exitStatus, 0);
    std::array<std::string, 3> files;
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = dir.read(outputNames[i]);
    EXPECT_THAT(files[2], ::testing::HasSubstr("NETMAIL  has exported 0 messages"));
    return files;
  }();
  return complete;
}

// The redirected stream of a failed run ends with the report line.
std::string reportPattern(const std::string& message) {
  return "(.|\r|\n)*\r\n" + reportLinePattern(message);
}

// A failed run ends without a signal and says on standard error, in one
// line, which file failed: as the configuration wrote it, the configuration
// line (0: none), the host path, the message and the host's reason.
void expectFailureNamed(const ProgramRun& run, const std::string& name, int configLine,
                        const std::string& message) {
  EXPECT_EQ(run.endSignal, 0);
  const std::string line =
      configLine != 0 ? "QUORVEX.CFG line " + std::to_string(configLine) + ", " : "";
  EXPECT_THAT(run.standardError, MatchesRegex("quorvex: " + name + " \\(" + line + "/.*/" + name +
                                              "\\): " + message + " \\([^)]+\\)\n"));
}

// The configuration line of each output (NOTUSED.LST has a fixed name).
int configLineOf(std::size_t output) {
  return output < 2 ? 7 + static_cast<int>(output) : 0;
}

// A lock can only stop an output that is written in place, which here is one
// with a second (hard-linked) name.
enum class Fault { readOnly, lockedWithSecondName, directory, fullDevice };

TEST(OutputFaults, AnUnusableOutputEndsTheRunAtItsOpenOrFirstWriteAndLeavesItAsItWas) {
  struct Case {
    Fault fault;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {Fault::readOnly, "Path/File access error", 75},
      {Fault::lockedWithSecondName, "Permission denied", 70},
      {Fault::directory, "Path/File access error", 75},
      // The device takes no byte: the first write-out fails.
      {Fault::fullDevice, "Disk full", 61},
  };
  const auto& complete = completeOutputs();
  for (const Case& c : cases) {
    for (std::size_t failing = 0; failing < outputNames.size(); ++failing) {
      SCOPED_TRACE(c.message + " on " + outputNames[failing]);
      TempDirectory dir;
      writeBoard(dir);
      for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
      const std::filesystem::path target = dir.path() / outputNames[failing];
      int holder = -1;
      switch (c.fault) {
        case Fault::readOnly:
          ASSERT_EQ(chmod(target.c_str(), 0444), 0);
          break;
        case Fault::lockedWithSecondName:
          std::filesystem::create_hard_link(target, dir.path() / "SECOND.NAM");
          holder = open(target.c_str(), O_RDONLY | O_CLOEXEC);
          ASSERT_GE(holder, 0);
          ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
          break;
        case Fault::directory:
          std::filesystem::remove(target);
          std::filesystem::create_directory(target);
          break;
        case Fault::fullDevice:
          std::filesystem::remove(target);
          std::filesystem::create_symlink("/dev/full", target);
          break;
      }
      const ProgramRun run = runProgram(dir.path(), onTheDay());
      if (holder >= 0) close(holder);
      expectFailureNamed(run, outputNames[failing], configLineOf(failing), c.message);
      EXPECT_EQ(run.exitStatus, c.status);
      EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern(c.message)));
      for (std::size_t i = 0; i < outputNames.size(); ++i) {
        SCOPED_TRACE(outputNames[i]);
        if (i == failing && c.fault == Fault::directory) {
          EXPECT_TRUE(std::filesystem::is_directory(target));
        } else if (i == failing && c.fault == Fault::fullDevice) {
          EXPECT_EQ(std::filesystem::read_symlink(target), "/dev/full");
        } else {
          EXPECT_EQ(dir.read(outputNames[i]),
                    i < failing ? complete[i] : sentinelOf(outputNames[i]));
        }
      }
    }
  }
}

// An input is a file: a directory is refused access, a device (other than
// the null device) or a FIFO is unavailable at once, instead of being read
// for ever (/dev/zero) or waited on for a writer.
TEST(OutputFaults, AnInputThatIsNoFileEndsTheRunBeforeAnyBulletin) {
  enum class Kind { directory, zeroDevice, fifo };
  struct Case {
    Kind kind;
    const char* message;
    int status;
  };
  const Case cases[] = {{Kind::directory, "Path/File access error", 75},
                        {Kind::zeroDevice, "Device unavailable", 68},
                        {Kind::fifo, "Device unavailable", 68}};
  for (const Case& c : cases) {
    for (const std::string input : {"QUORVEX.CFG", "MAIL.LOG"}) {
      SCOPED_TRACE(input + ": " + c.message);
      TempDirectory dir;
      writeBoard(dir);
      const std::filesystem::path path = dir.path() / input;
      std::filesystem::remove(path);
      switch (c.kind) {
        case Kind::directory:
          std::filesystem::create_directory(path);
          break;
        case Kind::zeroDevice:
          std::filesystem::create_symlink("/dev/zero", path);
          break;
        case Kind::fifo:
          ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
          break;
      }
      ProgramOptions options = onTheDay();
      options.killAfter = std::chrono::seconds(20);  // a run that waits for ever fails here
      const ProgramRun run = runProgram(dir.path(), options);
      if (c.kind == Kind::directory) {
        expectFailureNamed(run, input, input == "MAIL.LOG" ? 6 : 0, c.message);
      } else {
        EXPECT_THAT(run.standardError, MatchesRegex("quorvex: " + input + " \\(.*/" + input +
                                                    "\\): " + c.message + "\n"));
      }
      EXPECT_EQ(run.exitStatus, c.status);
      EXPECT_THAT(run.standardOutput, MatchesRegex(reportPattern(c.message)));
      for (const std::string& name : outputNames) EXPECT_FALSE(dir.exists(name)) << name;
    }
  }
}

// A FIFO as an output is written in place when a reader holds it open; one
// without a reader fails at once. /dev/stdout on a pipe takes the bulletin
// into the pipe, as the kernel's own link leads there.
TEST(OutputFaults, AFifoOutputNeedsAReaderAndStandardOutputTakesABulletin) {
  const auto& complete = completeOutputs();
  {
    TempDirectory dir;
    writeBoard(dir);
    ASSERT_EQ(mkfifo((dir.path() / outputNames[0]).c_str(), 0644), 0);
    ProgramOptions options = onTheDay();
    options.killAfter = std::chrono::seconds(20);
    const ProgramRun run = runProgram(dir.path(), options);
    expectFailureNamed(run, outputNames[0], 7, "Device unavailable");
    EXPECT_EQ(run.exitStatus, 68);
    EXPECT_FALSE(dir.exists(outputNames[1]));
  }
  TempDirectory dir;
  writeBoard(dir);
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", "/dev/stdout", outputNames[1], "8"));
  const ProgramRun run = runProgram(dir.path(), onTheDay());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_NE(run.standardOutput.find(complete[0]), std::string::npos);
  EXPECT_EQ(dir.read(outputNames[1]), complete[1]);
}

// Standard output never fails the run: neither a normal end nor the report
// of a failure (the plain bulletin on a full device) depends on it.
TEST(OutputFaults, StandardOutputThatTakesNoBytesChangesNothingOnDisk) {
  struct Case {
    const char* name{};
    std::optional<std::size_t> closeOutputAfter;
    bool onFullDevice{};
  };
  const Case cases[] = {
      {"reader leaves after one byte (quorvex | head -c 1)", std::size_t{1}, false},
      {"reader gone before the start", std::size_t{0}, false},
      {"standard output on /dev/full", std::nullopt, true},
  };
  const auto& complete = completeOutputs();
  for (const Case& c : cases) {
    for (const bool plainFails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (plainFails ? ", plain bulletin on /dev/full" : ""));
      TempDirectory dir;
      writeBoard(dir, echoedLines());
      for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
      if (plainFails) {
        std::filesystem::remove(dir.path() / outputNames[0]);
        std::filesystem::create_symlink("/dev/full", dir.path() / outputNames[0]);
      }
      ProgramOptions options = onTheDay();
      options.closeOutputAfter = c.closeOutputAfter;
      if (c.onFullDevice) options.standardOutputFile = "/dev/full";
      const ProgramRun run = runProgram(dir.path(), options);
      if (plainFails) {
        expectFailureNamed(run, outputNames[0], 7, "Disk full");
      } else {
        EXPECT_EQ(run.endSignal, 0);
        EXPECT_EQ(run.standardError, "");
      }
      EXPECT_EQ(run.exitStatus, plainFails ? 61 : 0);
      EXPECT_EQ(run.standardOutput.size(), c.closeOutputAfter.value_or(0));
      for (std::size_t i = plainFails ? 1 : 0; i < outputNames.size(); ++i) {
        EXPECT_EQ(dir.read(outputNames[i]), plainFails ? sentinelOf(outputNames[i]) : complete[i])
            << outputNames[i];
      }
    }
  }
}

}  // namespace
}  // namespace quorvex::testing
