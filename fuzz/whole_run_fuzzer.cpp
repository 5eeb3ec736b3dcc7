// A whole run in-process on an arbitrary activity log, on a disk held in
// memory: the configuration names the log, two bulletins and a window of
// days; the first bytes choose the window (or give its line raw), the date,
// whether the output is a redirected stream, and whether Q is pressed after
// so many key polls. The run ends normally (status 0, the bulletins and the
// unused list written) or through the failure report, as the program's entry
// ends it; nothing else may escape, and no file is left open either way.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "run/run_ends.hpp"
#include "run/run_sequence.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace {

using quorvex::fuzz::check;

constexpr const char* windows[] = {"14", "8", "1", "0", "-3", "30.5", "365", "&H7FFF", "1E400"};
constexpr quorvex::CalendarDate dates[] = {{1993, 4, 7},   {1993, 1, 1},   {2000, 2, 29},
                                           {1999, 12, 31}, {2026, 12, 22}, {1980, 1, 1}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  // The current directory is the root of C:, where the relative names land.
  quorvex::MemoryFileSystem disk;
  disk.addFile("C:\\QUORVEX.CFG",
               "notes\r\nnotes\r\nnotes\r\nnotes\r\nnotes\r\nMAIL.LOG\r\nBULL.TXT\r\nBULL.ANS\r\n" +
                   days + "\r\nENDCFG:\r\n");
  disk.addFile("C:\\MAIL.LOG", std::string(log));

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

  quorvex::FileTable files(disk);
  // The record holds the whole area table: too large for the stack. Made and
  // freed with each input: memory kept from one input to the next would look
  // like a leak to the fuzzer, which would then check each such input again.
  auto record = std::make_unique<quorvex::RunRecord>();
  const int status = quorvex::runAndReport(files, console, *record);

  check(files.freeFileNumber() == 1, "a file left open at the end of the run");
  check(disk.openHandleCount() == 0, "a handle left open at the end of the run");
  check(std::isfinite(record->settings.days), "a window of days that is not finite");
  if (record->failure) {
    check(status == quorvex::failureNumber(record->failure->code()),
          "a failure's status is not its code");
    const std::string reportLine = quorvex::reportLineText(*record->failure);
    check(!redirected || stream.bytes().find(reportLine) != std::string::npos,
          "a failure without its report line", reportLine);
  } else {
    check(status == 0, "a normal end with a status other than 0");
    // A raw window line may hold byte 26 or line ends of its own.
    check(record->configured || rawWindow, "the configuration was not read");
    check(!record->configured || (disk.hasFile("C:\\BULL.TXT") && disk.hasFile("C:\\BULL.ANS") &&
                                  disk.hasFile("C:\\NOTUSED.LST")),
          "a normal end without the bulletins");
  }
  return 0;
}
