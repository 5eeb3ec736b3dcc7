// hpt's log. A session opens with a header line that carries the only date
// ("----------  Tue 05 Mar 2024, hpt/lnx 1.9", a two-digit year before
// 2021, more dashes with a LogDateFormat); each line after it is
// "K HH:MM:SS  message", K the level key. A LogDateFormat of
// "%Y-%m-%d %H:%M:%S" puts the date on each line instead, which is read
// too. Toss and scan write the same area line, so what it counts comes
// from the key (E, the scan summary, since 2002) or from the last
// "Start ..." line of the session.
#include <string>

#include "scan/tosser_log_formats.hpp"
#include "tosser_blocks.hpp"
#include "tosser_line_reading.hpp"

namespace quorvex {
namespace {

using tosser::Cursor;

// The header's date: dashes, blanks, "Www DD Mon YYYY," (or YY).
std::optional<CalendarDate> headerDate(std::string_view line) {
  Cursor cursor{line};
  if (!cursor.take("--")) return std::nullopt;
  while (cursor.take("-")) {
  }
  if (!cursor.skipBlanks() || !cursor.token() || !cursor.skipBlanks()) return std::nullopt;
  const std::optional<int> day = cursor.fixedNumber(2);
  if (!day || !cursor.take(" ")) return std::nullopt;
  const std::optional<int> month = tosser::monthOfName(cursor.rest().substr(0, 3));
  cursor.at += 3;
  if (!month || !cursor.take(" ")) return std::nullopt;
  std::optional<int> year = cursor.fixedNumber(4);
  if (!year) {
    year = cursor.fixedNumber(2);
    // The century does not matter to the scan, which takes two digits.
    if (year) *year += 2000;
  }
  if (!year || !cursor.take(",")) return std::nullopt;
  const CalendarDate date{*year, *month, *day};
  if (!tosser::isCalendarDate(date)) return std::nullopt;
  return date;
}

std::optional<CalendarDate> isoDate(Cursor& cursor) {
  Cursor moved = cursor;
  const std::optional<int> year = moved.fixedNumber(4);
  if (!year || !moved.take("-")) return std::nullopt;
  const std::optional<int> month = moved.fixedNumber(2);
  if (!month || !moved.take("-")) return std::nullopt;
  const std::optional<int> day = moved.fixedNumber(2);
  if (!day) return std::nullopt;
  const CalendarDate date{*year, *month, *day};
  if (!tosser::isCalendarDate(date)) return std::nullopt;
  cursor = moved;
  return date;
}

class HptLogFormat final : public LogFormat {
 public:
  explicit HptLogFormat(ScanTier tier) : fromBuffer_(tier != ScanTier::exactSteps) {}

  [[gnu::always_inline]] LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    if (rawLine.empty()) return line;
    // Only a header begins with a dash.
    if (const std::optional<CalendarDate> date =
            rawLine[0] == '-' ? headerDate(rawLine) : std::nullopt) {
      sessionDate_ = date;
      lastTime_.reset();
      scanning_ = false;
      dates_.give(*date, line);
      return line;
    }
    // The key, one blank, the date of a LogDateFormat if any, the time.
    Cursor cursor{rawLine, 1};
    if (rawLine[0] == ' ' || !cursor.take(" ")) return line;
    // A date has its dash where a time has a digit.
    std::optional<CalendarDate> date;
    if (rawLine.size() > 6 && rawLine[6] == '-') date = isoDate(cursor);
    if (date && !cursor.take(" ")) return line;
    const std::optional<int> time = times_.read(cursor);
    if (!time || !cursor.skipBlanks()) return line;
    if (!date && sessionDate_) {
      // A time earlier than the one before it is past midnight.
      if (lastTime_ && *time < *lastTime_) {
        sessionDate_ = tosser::nextDay(*sessionDate_);
      }
      lastTime_ = time;
      date = sessionDate_;
    }
    readMessage(rawLine[0], cursor, line);
    if (date) dates_.give(*date, line);
    return line;
  }

  bool takeBufferedLines(LogScan& scan) override {
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this, knownAreas_);
  }

  void startAgain() override {
    knownAreas_.forget();
    dates_.forget();
    sessionDate_.reset();
    lastTime_.reset();
    scanning_ = false;
  }

 private:
  void readMessage(char key, Cursor cursor, LogLine& line) {
    if (cursor.take("Start ")) {
      scanning_ = cursor.take("scanning") || cursor.take("packing");
      return;
    }
    if (!cursor.take("echo area ")) return;
    const std::optional<std::string_view> tag = cursor.token();
    if (!tag || !cursor.take(" - ")) return;
    const std::optional<std::string_view> digits = cursor.digits();
    if (!digits || cursor.rest() != " msgs") return;
    const std::optional<Single> count = tosser::countOf(*digits);
    if (!tosser::makeCountsLine(*tag, count, area_, line)) return;
    (key == 'E' || scanning_ ? line.counts.exported : line.counts.imported) = *count;
  }

  bool fromBuffer_;
  tosser::KeptTime times_;
  tosser::KnownAreas knownAreas_;
  tosser::DateChanges dates_;
  std::optional<CalendarDate> sessionDate_;
  std::optional<int> lastTime_;  // seconds since midnight
  bool scanning_ = false;
  std::string area_;
};

}  // namespace

std::unique_ptr<LogFormat> hptLogFormat(ScanTier tier) {
  return std::make_unique<HptLogFormat>(tier);
}

}  // namespace quorvex
