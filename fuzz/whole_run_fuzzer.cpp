// A whole run in-process on an arbitrary activity log, on a disk held in
// memory: the configuration names the log, two bulletins and a window of
// days; the first bytes choose the window (or give its line raw), the date,
// whether the output is a redirected stream, whether Q is pressed after so
// many key polls and whether the keys are used up once taken, whether
// the log's first half lies in a rotated copy beside it (plain or gzipped,
// the gzip copy whole, with a byte changed, cut or empty), and whether
// entries named like older copies are directories or dangling links. The run is
// made with the block scan and with the exact scan alone, which must leave
// the same stream, files, state and failure. The run ends normally (status 0, the bulletins and the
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
#include "scan/scan_tier.hpp"
#include "testing/console_fakes.hpp"
#include "testing/gzipped.hpp"
#include "testing/memory_file_system.hpp"

namespace {

using quorvex::fuzz::check;

constexpr const char* windows[] = {"14", "8", "1", "0", "-3", "30.5", "365", "&H7FFF", "1E400"};
constexpr quorvex::CalendarDate dates[] = {{1993, 4, 7},   {1993, 1, 1},   {2000, 2, 29},
                                           {1999, 12, 31}, {2026, 12, 22}, {1980, 1, 1}};

// What one run left behind, to hold the block scan to the exact one.
struct RunResult {
  int status = 0;
  std::string stream;
  std::string files[3];
  std::unique_ptr<quorvex::RunRecord> record;
};

constexpr const char* outputNames[] = {"C:\\BULL.TXT", "C:\\BULL.ANS", "C:\\NOTUSED.LST"};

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
  const bool redirected = (setup & 0x20) != 0;
  // A rotated log: its lines up to the first line end past the middle in
  // MAIL.LOG.1 (or MAIL.LOG.1.gz), the rest in MAIL.LOG.
  std::string copy;
  std::string copyName;
  if ((window & 0x08) != 0) {
    const std::size_t end = log.find('\n', log.size() / 2);
    if (end != std::string_view::npos) {
      copy = std::string(log.substr(0, end + 1));
      log.remove_prefix(end + 1);
      copyName = "C:\\MAIL.LOG.1";
      if ((window & 0x04) != 0) {
        copy = quorvex::testing::gzipped(copy, 1);
        copyName += ".gz";
        // Damage that leaves the copy out with a warning: a changed byte
        // (bad data or a bad checksum), a cut, no bytes at all.
        switch (polls >> 6) {
          case 1:
            copy[copy.size() / 2] = static_cast<char>(copy[copy.size() / 2] ^ polls);
            break;
          case 2:
            copy.resize(copy.size() * 2 / 3);
            break;
          case 3:
            copy.clear();
            break;
          default:
            break;
        }
      }
    }
  }
  const bool copiesThatAreNoFiles = (polls & 0x20) != 0;

  // The run once with the block scan and once with the exact scan alone.
  auto runWith = [&](quorvex::ScanTier tier) {
    // The current directory is the root of C:, where the relative names land.
    quorvex::MemoryFileSystem disk;
    disk.addFile(
        "C:\\QUORVEX.CFG",
        "notes\r\nnotes\r\nnotes\r\nnotes\r\nnotes\r\nMAIL.LOG\r\nBULL.TXT\r\nBULL.ANS\r\n" + days +
            "\r\nENDCFG:\r\n");
    disk.addFile("C:\\MAIL.LOG", std::string(log));
    if (!copyName.empty()) disk.addFile(copyName, copy);
    if (copiesThatAreNoFiles) {
      disk.addDirectory("C:\\MAIL.LOG.2");
      disk.addDanglingLink("C:\\MAIL.LOG.3.gz");
      disk.addDirectory("C:\\MAIL.LOG-19930101.gz");
    }

    quorvex::FixedClock clock(dates[setup % std::size(dates)]);
    // Keys used up once taken, as redirected input at its end: the block
    // scan takes lines only then.
    quorvex::ScriptedKeys keys({}, (setup & 0x80) != 0);
    if ((setup & 0x10) != 0) {
      for (int i = 0; i < polls; ++i) keys.add(quorvex::Text());
      keys.add("Q");
    }
    quorvex::StringSink stream;
    quorvex::ConsoleSetup consoleSetup;
    consoleSetup.keys = &keys;
    consoleSetup.clock = &clock;
    consoleSetup.closingPause = std::chrono::milliseconds(0);
    if (redirected) consoleSetup.stream = &stream;
    consoleSetup.rows = (setup & 0x40) != 0 ? 50 : 25;
    consoleSetup.cursorRow = consoleSetup.rows;
    quorvex::Console console(consoleSetup);

    quorvex::FileTable files(disk);
    // The record holds the whole area table: too large for the stack. Made
    // and freed with each input: memory kept from one input to the next
    // would look like a leak to the fuzzer, which would then check each
    // such input again.
    RunResult result;
    result.record = std::make_unique<quorvex::RunRecord>();
    result.record->options.scanTier = tier;
    result.status = quorvex::runAndReport(files, console, *result.record);
    const quorvex::RunRecord& record = *result.record;

    check(files.freeFileNumber() == 1, "a file left open at the end of the run");
    check(disk.openHandleCount() == 0, "a handle left open at the end of the run");
    check(std::isfinite(record.settings.days), "a window of days that is not finite");
    if (record.failure) {
      check(result.status == quorvex::failureNumber(record.failure->code()),
            "a failure's status is not its code");
      const std::string reportLine = quorvex::reportLineText(*record.failure);
      check(!redirected || stream.bytes().find(reportLine) != std::string::npos,
            "a failure without its report line", reportLine);
    } else {
      check(result.status == 0, "a normal end with a status other than 0");
      // A raw window line may hold byte 26 or line ends of its own.
      check(record.configured || rawWindow, "the configuration was not read");
      check(!record.configured || (disk.hasFile("C:\\BULL.TXT") && disk.hasFile("C:\\BULL.ANS") &&
                                   disk.hasFile("C:\\NOTUSED.LST")),
            "a normal end without the bulletins");
    }
    result.stream = stream.bytes();
    for (std::size_t i = 0; i < std::size(outputNames); ++i) {
      result.files[i] = disk.fileContents(outputNames[i]);
    }
    return result;
  };
  // The block path in both its builds, by turns.
  const RunResult blocks =
      runWith(size % 2 == 0 ? quorvex::ScanTier::avx2Blocks : quorvex::ScanTier::plainBlocks);
  const RunResult exact = runWith(quorvex::ScanTier::exactSteps);
  check(blocks.status == exact.status, "the block scan ends with another status");
  check(blocks.stream == exact.stream, "the block scan gives another stream");
  for (std::size_t i = 0; i < std::size(outputNames); ++i) {
    check(blocks.files[i] == exact.files[i], "the block scan writes another file", outputNames[i]);
  }
  const quorvex::ScanState& a = blocks.record->state;
  const quorvex::ScanState& b = exact.record->state;
  check(a.startText == b.startText && a.endText == b.endText && a.startKey == b.startKey &&
            a.lastKey == b.lastKey && a.dayCount == b.dayCount && a.areaCount == b.areaCount &&
            a.skipping == b.skipping,
        "the block scan leaves another scan state");
  check(blocks.record->failure.has_value() == exact.record->failure.has_value() &&
            (!blocks.record->failure ||
             blocks.record->failure->code() == exact.record->failure->code()),
        "the block scan fails otherwise");
  return 0;
}
