// The warnings of a run: problems that do not end it (a skipped log line, a
// configuration that asks for nothing). They are collected during the run
// and written to standard error once the terminal has been given back. Of
// each kind the first ten are kept word for word and the rest only counted,
// so that a log full of bad lines costs no memory per line and gives a
// short summary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

enum class WarningKind : std::uint8_t {
  configurationCreated,   // QUORVEX.CFG was missing and was created empty
  configurationShort,     // fewer than 9 lines
  windowTooShort,         // a window of days below 2 takes no dated line
  exportLineNotCounted,   // an export line whose tally would end the run
  lineCut,                // a log line longer than the longest string
  noDatedLineInWindow,    // the scan found no dated line inside the window
  areasLeftOut,           // the area table was full
  endMarkInsideLog,       // a byte 26 with data after it read as a character
  unfinishedLastLine,     // the live log's last export line has no line end yet
  datedAfterToday,        // the line that opened the window is dated after today
  rotatedCopyNotRead,     // a rotated copy of the log was skipped
  liveLogMissing,         // the log was not there while its rotated copies were
  daysMissing,            // days of the window in no file of the log
  excludeMatchedNothing,  // an --exclude pattern that no area of the log matched
  exportsNotLogged,       // a tosser's log holds exports its log level leaves out per area
};

inline constexpr std::size_t warningKindCount =
    static_cast<std::size_t>(WarningKind::exportsNotLogged) + 1;

class Warnings {
 public:
  static constexpr int shownPerKind = 10;

  // "quorvex: warning: <subject>[ line <lineNumber>]: <message>"; a line
  // number of 0 is left out.
  void add(WarningKind kind, std::string_view subject, std::int64_t lineNumber,
           std::string_view message);

  std::int64_t count(WarningKind kind) const { return counts_[index(kind)]; }
  // The count over all kinds, including the warnings only counted.
  std::int64_t total() const {
    std::int64_t sum = 0;
    for (const std::int64_t each : counts_) sum += each;
    return sum;
  }
  bool empty() const { return shown_.empty(); }

  // Every line for standard error, each ending in a line feed: the kept
  // warnings in the order they came, then, for each kind with more than
  // ten, how many more there were.
  std::string text() const;

 private:
  static std::size_t index(WarningKind kind) { return static_cast<std::size_t>(kind); }

  std::vector<std::string> shown_;
  std::array<std::int64_t, warningKindCount> counts_{};
  std::array<std::string, warningKindCount> subjects_;  // of the first warning of each kind
};

}  // namespace quorvex
