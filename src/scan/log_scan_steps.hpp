// The log scan's state and its steps for one line, alike for every log
// format (log_format.hpp): the format reads each line into a LogLine, and
// the steps do the rest. The native format's block path (log_blocks.hpp)
// takes the common lines straight from the file's buffer and hands every
// other line to the same steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "basic/warnings.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "scan/day_counts.hpp"
#include "scan/log_copies.hpp"
#include "scan/log_format.hpp"
#include "scan/scan_state.hpp"
#include "screen/console.hpp"

namespace quorvex {

inline constexpr int dateTextLength = 8;

// The age test of the window: a dated line ageDays before today (below 0
// after it) is older than a window of days.
inline bool olderThanWindow(std::int64_t ageDays, Single days) {
  return static_cast<Single>(ageDays) >= days - 1;
}

// The status header for the dated line rawLine: rows 1 to 23 cleared, the
// status line, the line, then the echo window.
void drawStatusHeader(const ScanState& state, std::string_view rawLine, Console& console);
// The header's status line before its dated line: the start and end dates
// and the day count (ended before the dated line for fewer than 10 days).
void printStatusLine(const ScanState& state, Console& console);
// A dated line inside the window: a new date counted, its date string the
// end date. Inline, as the block path calls it for every dated line.
inline void countDatedLine(ScanState& state, Single dateKey, std::string_view dateText) {
  if (dateKey != state.lastKey) state.dayCount += 1;
  state.lastKey = dateKey;
  // Most often in place, without the general assignment's work.
  if (state.endText.size() == dateText.size()) {
    std::copy(dateText.begin(), dateText.end(), state.endText.begin());
  } else {
    state.endText.assign(dateText);
  }
}
// What the header does besides printing: before, the header's window
// cleared in its colours; after, the echo window and its colours.
void beginStatusHeader(Console& console);
void endStatusHeader(Console& console);

// The date key of a key string. Key strings that take the whole reading of a
// number repeat line after line (every export line reads ESMESA), so the
// last of them is kept with its value; the reading depends on the string
// alone.
class DateKeyReader {
 public:
  Single valueOf(std::string_view key);

 private:
  std::uint64_t last_ = 0;  // no key packs to 0: the empty one never gets here
  Single lastValue_ = 0;
};

// The areas left out of a full table that are counted exactly; and how
// much of the first one's name the warning quotes.
inline constexpr std::size_t leftOutCountLimit = 10000;
inline constexpr std::size_t quotedNameLength = 64;

class LogScan {
 public:
  LogScan(LogFormat& logFormat, std::string_view logPathAsWritten, Single windowDays,
          ScanState& scanState, AreaTable& areas, FileTable& fileTable, Console& screen,
          Warnings& runWarnings, int logNumber)
      : format(logFormat),
        logPath(logPathAsWritten),
        days(windowDays),
        state(scanState),
        table(areas),
        files(fileTable),
        console(screen),
        warnings(runWarnings),
        log(logNumber) {}

  // Every step of the scan for one raw line, as the format reads it. today:
  // the date already read from the clock for this line's window test, or
  // null to read it when the test is made. True when a Q stops the scan.
  bool stepLine(std::string_view rawLine, const CalendarDate* today = nullptr) {
    return step(rawLine, format.readLine(rawLine), today);
  }
  // The same for a line already read.
  bool step(std::string_view rawLine, const LogLine& line, const CalendarDate* today = nullptr);
  // The window test for a dated line while no line has opened the window,
  // on today's date as the clock gave it for this line. A line whose date
  // pieces the reading refuses is taken as undated.
  enum class WindowTest : std::uint8_t { older, inside, undated };
  WindowTest testWindow(std::string_view keyText, CalendarDate today);
  // What an area's counts line adds to the table (and the warnings it
  // gives), as step takes it. Returns the slot the count went into, or 0.
  int tallyCounts(const LogLine& line);
  // The same for a finished counts line whose area is known to be in a
  // used slot (the one tallyCounts returned for it), with no day counter:
  // no look-up of the name. False, with nothing done, for a line that
  // tallyCounts would take otherwise.
  bool tallyCountsInSlot(const LogLine& line, int slot);
  // A line passed over as older than the window still counts for its day
  // (with a day counter only).
  void countPassedOver(const LogLine& line);
  // A new area that found the table full, for the one warning at the end.
  void noteLeftOut(std::string_view name);
  // The warnings that wait for the end of the scan.
  void warnAtEnd();

  // The file of the log being read: its path as written, for the
  // warnings, and its file number in the file table.
  void beginFile(std::string_view path, int fileNumber) {
    logPath = path;
    log = fileNumber;
    linesRead = 0;
  }

  LogFormat& format;
  std::string_view logPath;
  const Single days;
  ScanState& state;
  AreaTable& table;
  FileTable& files;
  Console& console;
  Warnings& warnings;
  int log;
  // The file's lines handed to the steps or taken by the block path so far:
  // the number of the line being handled.
  std::uint64_t linesRead = 0;
  // The line being handled is the live log's last, with no line end yet:
  // the mail program may still be writing it, so it adds nothing.
  bool lineUnfinished = false;
  // What an area's counts line adds to the table.
  CountedFigure counted = CountedFigure::exported;
  // The counts of every day, inside the window or not, for the history;
  // null when the run keeps none.
  DayCounter* dayCounter = nullptr;

 private:
  // Today's date string and day number, for the date the clock returned.
  CalendarDate today_;
  Text todayText_;
  std::int32_t todayNumber_ = 0;
  bool todayKept_ = false;
  // The window test of the latest dated line tested on that date, for the
  // lines of one date in a log passed over: the same key has the same
  // answer.
  std::uint64_t testedKey_ = 0;  // packed; no key string packs to 0
  WindowTest testedResult_ = WindowTest::inside;
  std::int64_t testedAge_ = 0;  // in days; below 0 for a date after today
  bool tested_ = false;
  // The areas that found the table full, each counted once by a 64-bit
  // hash of its name, so that memory stays bounded whatever the names'
  // lengths; past leftOutCountLimit of them the warning says "more than".
  std::unordered_set<std::uint64_t> leftOut_;
  bool leftOutPastLimit_ = false;
  std::string firstLeftOut_;  // its first quotedNameLength bytes
};

}  // namespace quorvex
