// sbbsecho's log: "YYYY-MM-DD HH:MM:SS message" (its default
// LogTimeFormat), or "MM/DD/YY HH:MM:SS message" as versions before 2016
// wrote it. The area lines end with the echo tag after " -> " or " <- "
// (the sub-board's code before it has had three widths); the "msgs total"
// lines have no tag and count nothing.
#include <string>

#include "scan/tosser_log_formats.hpp"
#include "tosser_blocks.hpp"
#include "tosser_line_reading.hpp"

namespace quorvex {
namespace {

using tosser::Cursor;

// "YYYY-MM-DD" or "MM/DD/YY" at the start of a line's first ten bytes.
std::optional<CalendarDate> stampDate(std::string_view field) {
  Cursor cursor{field};
  CalendarDate date;
  if (const std::optional<int> fullYear = cursor.fixedNumber(4)) {
    const std::optional<int> month = cursor.take("-") ? cursor.fixedNumber(2) : std::nullopt;
    const std::optional<int> day = month && cursor.take("-") ? cursor.fixedNumber(2) : std::nullopt;
    if (!day) return std::nullopt;
    date = {*fullYear, *month, *day};
  } else {
    const std::optional<int> month = cursor.fixedNumber(2);
    const std::optional<int> day = month && cursor.take("/") ? cursor.fixedNumber(2) : std::nullopt;
    const std::optional<int> year = day && cursor.take("/") ? cursor.fixedNumber(2) : std::nullopt;
    if (!year) return std::nullopt;
    // The scan takes the two digits as they are.
    date = {2000 + *year, *month, *day};
  }
  if (!tosser::isCalendarDate(date)) return std::nullopt;
  return date;
}

class SbbsechoLogFormat final : public LogFormat {
 public:
  explicit SbbsechoLogFormat(ScanTier tier) : fromBuffer_(tier != ScanTier::exactSteps) {}

  LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    // The date, a blank, the time and a blank.
    constexpr std::size_t fieldSize = 10;
    if (rawLine.size() < fieldSize) return line;
    const std::optional<CalendarDate> date = stamps_.of(rawLine.data(), stampDate);
    if (!date) return line;
    // The short form has its slash where the long one has a digit.
    Cursor cursor{rawLine, rawLine[2] == '/' ? std::size_t{8} : fieldSize};
    if (!cursor.take(" ") || !cursor.timeOfDay() || !cursor.take(" ")) return line;
    readMessage(cursor, line);
    dates_.give(*date, line);
    return line;
  }

  bool takeBufferedLines(LogScan& scan) override {
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this, knownAreas_);
  }

  void startAgain() override {
    dates_.forget();
    knownAreas_.forget();
  }
  // sbbsecho.0.log, sbbsecho.1.log, ... when MaxLogSize is reached.
  bool numbersCopiesBeforeEnding() const override { return true; }

 private:
  void readMessage(Cursor cursor, LogLine& line) {
    const bool exported = cursor.take("Exported:");
    if (exported || cursor.take("Imported:")) {
      if (!cursor.skipBlanks()) return;
      const std::optional<std::string_view> digits = cursor.digits();
      if (!digits || !cursor.take(" msgs ")) return;
      // The tag is the last word, after the arrow.
      const std::string_view rest = cursor.rest();
      const std::size_t arrow = rest.rfind(exported ? " -> " : " <- ");
      if (arrow == std::string_view::npos) return;
      Cursor tagCursor{rest, arrow + 4};
      const std::optional<std::string_view> tag = tagCursor.token();
      if (!tag || !tagCursor.atEnd()) return;
      const std::optional<Single> count = tosser::countOf(*digits);
      if (!tosser::makeCountsLine(*tag, count, area_, line)) return;
      (exported ? line.counts.exported : line.counts.imported) = *count;
      return;
    }
    if (!cursor.take("Duplicate:") || !cursor.skipBlanks()) return;
    const std::optional<std::string_view> digits = cursor.digits();
    if (!digits || !cursor.take(" detected in ")) return;
    const std::optional<std::string_view> tag = cursor.token();
    if (!tag || !cursor.atEnd()) return;
    const std::optional<Single> count = tosser::countOf(*digits);
    if (!tosser::makeCountsLine(*tag, count, area_, line)) return;
    line.counts.duplicates = *count;
  }

  bool fromBuffer_;
  tosser::KnownAreas knownAreas_;
  tosser::KeptDate<10> stamps_;
  tosser::DateChanges dates_;
  std::string area_;
};

}  // namespace

std::unique_ptr<LogFormat> sbbsechoLogFormat(ScanTier tier) {
  return std::make_unique<SbbsechoLogFormat>(tier);
}

}  // namespace quorvex
