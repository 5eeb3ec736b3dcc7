// How the lines of a log reach the scan: a log format reads each raw line
// as nothing for the scan (a line that is only shown), a dated line, or
// the counts of one area, and the scan does the rest (the window, the day
// count, the echo and the status header, the tally) alike for every
// format. The mail program's own log is the native format
// (nativeLogFormat); another tosser's log is one more class that reads its
// lines into the same terms, so that its run shows and counts what a native
// log with the same dates and counts would.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "basic/calendar_date.hpp"
#include "basic/single_real.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_tier.hpp"

namespace quorvex {

class LogScan;

enum class LogLineKind : std::uint8_t {
  plain,          // shown, nothing else
  dated,          // a date for the window and the day count
  areaCounts,     // an area's counts, added to its tally
  countsRefused,  // an area's counts line whose count cannot be taken: a warning
};
// The last kind above: the tests go through every kind up to it.
inline constexpr LogLineKind lastLogLineKind = LogLineKind::countsRefused;

// A dated line's date in the terms of the native log: the key whose
// change counts a new day, its string (YYMMDD, from which the window test
// works out the day), and the date string shown as the start and end dates
// (MM-DD-YY). Views that stay valid until the format reads the next line.
struct LineDate {
  std::string_view keyText;
  Single key = 0;  // above 1
  std::string_view dateText;
};

// The counts of one area that a line carries. Only some tossers' logs
// record the messages imported and the duplicates.
struct AreaCounts {
  std::string_view area;  // trimmed, upper-cased, not empty
  Single exported = 0;
  bool importsGiven = false;
  Single imported = 0;
  Single duplicates = 0;
};

// What the bulletins count of the lines that give imports: the exports,
// the imports, or both together. A native log gives exports only.
enum class CountedFigure : std::uint8_t { exported, imported, all };

inline Single countedOf(const AreaCounts& counts, CountedFigure figure) {
  switch (figure) {
    case CountedFigure::imported:
      return counts.importsGiven ? counts.imported : 0;
    case CountedFigure::all:
      return counts.exported + (counts.importsGiven ? counts.imported : 0);
    case CountedFigure::exported:
      break;
  }
  return counts.exported;
}

// A line of another tosser's log may carry an area's counts and open a
// new date at once: it is an areaCounts line whose date is set as well
// (its key above 1), and the scan takes that date as a dated line's.
struct LogLine {
  LogLineKind kind = LogLineKind::plain;
  LineDate date;         // of a dated line, or of a counts line that opens a date
  AreaCounts counts;     // of an area's counts line
  PassedOver refusal{};  // of a counts line refused
};

class LogFormat {
 public:
  virtual ~LogFormat() = default;
  // What one raw line (without its line end) is to the scan.
  virtual LogLine readLine(std::string_view rawLine) = 0;
  // The counts of the further areas of the line that readLine read last,
  // one at a time, until it returns false (one line of some tossers holds
  // a packet's counts for several areas). None by default.
  virtual bool moreCounts(LogLine& /*line*/) { return false; }
  // Lines that the format takes itself, straight from the read buffer of
  // the file the scan reads, before the next one is read and handed to
  // readLine; each gets exactly what readLine and the scan's steps would
  // make of it. True when a Q stopped the scan. None by default.
  virtual bool takeBufferedLines(LogScan& scan);
  // The tosser rotates its log itself into copies numbered before the
  // log's ending, NAME.K.EXT beside NAME.EXT (a larger K older), which are
  // then taken as its copies too.
  virtual bool numbersCopiesBeforeEnding() const { return false; }
  // What the format has to say of the log once its lines are read (the
  // tosser logged exports it gave no area for, say): empty for nothing.
  virtual std::string warningOfLog() const { return {}; }
  // The scan goes back to where it began (a copy of the log was found
  // damaged): whatever the format kept from the lines read so far is
  // dropped.
  virtual void startAgain() {}
};

// A calendar date in the native terms, for the formats whose lines carry
// calendar dates: the key string of its two-digit year, month and day, and
// the date string MM-DD-YY.
class NativeDateForm {
 public:
  LineDate of(CalendarDate date);

 private:
  std::array<char, 6> keyText_{};
  std::array<char, 8> dateText_{};
};

// The mail program's own log, read on a tier (scan_tier.hpp).
std::unique_ptr<LogFormat> nativeLogFormat(ScanTier tier);

}  // namespace quorvex
