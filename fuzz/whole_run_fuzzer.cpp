// A whole run in-process on an arbitrary activity log, in a directory of
// its own on the host's disk: the configuration names the log, two
// bulletins and a window of days; the first bytes choose the window (or
// give its line raw), the date, whether the output is a redirected stream,
// and whether Q is pressed after so many key polls. The run ends normally
// (status 0, the bulletins and the unused list written) or through the
// failure report, as the program's entry ends it; nothing else may escape.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "host/host_file_system.hpp"
#include "run/run_ends.hpp"
#include "run/run_sequence.hpp"
#include "testing/console_fakes.hpp"

namespace {

using quorvex::fuzz::check;

constexpr const char* windows[] = {"14", "8", "1", "0", "-3", "30.5", "365", "&H7FFF", "1E400"};
constexpr quorvex::CalendarDate dates[] = {{1993, 4, 7},   {1993, 1, 1},   {2000, 2, 29},
                                           {1999, 12, 31}, {2026, 12, 22}, {1980, 1, 1}};

void writeFile(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  check(fd >= 0, "cannot write the run's files", name);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    check(written > 0, "cannot write the run's files", name);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
}

bool exists(const char* name) {
  return ::access(name, F_OK) == 0;
}

// The directory of this process's runs, made and entered before the first
// run, and removed at its normal end. Not at start-up: a process that only
// starts the jobs of a parallel fuzzing session keeps its own directory, where
// the jobs write their logs.
void enterRunDirectory() {
  const char* base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string directory = std::string(base) + "/quorvex-fuzz-XXXXXX";
  check(::mkdtemp(directory.data()) != nullptr, "cannot make the run's directory");
  check(::chdir(directory.c_str()) == 0, "cannot enter the run's directory");
  static std::string made = directory;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
}

}  // namespace

// Runs take place in a directory of their own, so the paths on the command
// line (inputs, corpus directories) are made absolute, and crash files go to
// the directory the fuzzer was started in unless a prefix is given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  const std::string started = std::filesystem::current_path().string();
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string argument = (*argv)[i];
    if (argument.rfind("-artifact_prefix=", 0) == 0) prefixGiven = true;
    if (i > 0 && !argument.empty() && argument[0] != '-' && argument[0] != '/') {
      argument = started + "/" + argument;
    }
    arguments.push_back(std::move(argument));
  }
  if (!prefixGiven) arguments.push_back("-artifact_prefix=" + started + "/");
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool entered = (enterRunDirectory(), true);
  (void)entered;
  quorvex::fuzz::FuzzInput input(data, size);
  const std::uint8_t window = input.byte();
  const std::uint8_t setup = input.byte();
  const std::uint8_t polls = input.byte();
  std::string_view log = input.rest();

  std::string days = windows[window % std::size(windows)];
  const bool rawWindow = window >= 0xF0;
  if (rawWindow) {
    // The window's line raw: the log's first line.
    const std::size_t end = std::min(log.find('\n'), log.size());
    days = std::string(log.substr(0, end));
    log.remove_prefix(std::min(end + 1, log.size()));
  }
  writeFile("QUORVEX.CFG",
            "notes\r\nnotes\r\nnotes\r\nnotes\r\nnotes\r\nMAIL.LOG\r\nBULL.TXT\r\nBULL.ANS\r\n" +
                days + "\r\nENDCFG:\r\n");
  writeFile("MAIL.LOG", log);
  ::unlink("BULL.TXT");
  ::unlink("BULL.ANS");
  ::unlink("NOTUSED.LST");

  quorvex::FixedClock clock(dates[setup % std::size(dates)]);
  quorvex::ScriptedKeys keys;
  if ((setup & 0x10) != 0) {
    for (int i = 0; i < polls; ++i) keys.add(quorvex::Text());
    keys.add("Q");
  }
  quorvex::StringSink stream;
  quorvex::ConsoleSetup consoleSetup;
  consoleSetup.keys = &keys;
  consoleSetup.clock = &clock;
  consoleSetup.closingPause = std::chrono::milliseconds(0);
  const bool redirected = (setup & 0x20) != 0;
  if (redirected) consoleSetup.stream = &stream;
  consoleSetup.rows = (setup & 0x40) != 0 ? 50 : 25;
  consoleSetup.cursorRow = consoleSetup.rows;
  quorvex::Console console(consoleSetup);

  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  auto record = std::make_unique<quorvex::RunRecord>();
  int status = 0;
  std::string reportLine;
  try {
    status = quorvex::runQuorvex(files, console, *record);
  } catch (const quorvex::RunFailure& failure) {
    reportLine = quorvex::reportLineText(failure);
    status = quorvex::reportFailure(failure, console, files);
    check(status == quorvex::failureNumber(failure.code()), "a failure's status is not its code");
  } catch (const std::bad_alloc&) {
    const quorvex::RunFailure failure(quorvex::FailureCode::outOfMemory,
                                      quorvex::placeOf(quorvex::Where::current()));
    reportLine = quorvex::reportLineText(failure);
    status = quorvex::reportFailure(failure, console, files);
  }
  console.finish();

  check(files.freeFileNumber() == 1, "a file left open at the end of the run");
  check(std::isfinite(record->settings.days), "a window of days that is not finite");
  if (reportLine.empty()) {
    check(status == 0, "a normal end with a status other than 0");
    // A raw window line may hold byte 26 or line ends of its own.
    check(record->configured || rawWindow, "the configuration was not read");
    check(
        !record->configured || (exists("BULL.TXT") && exists("BULL.ANS") && exists("NOTUSED.LST")),
        "a normal end without the bulletins");
  } else if (redirected) {
    check(stream.bytes().find(reportLine) != std::string::npos, "a failure without its report line",
          reportLine);
  }
  return 0;
}
