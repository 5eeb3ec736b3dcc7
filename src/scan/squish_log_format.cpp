// Squish's log: "K DD Mon HH:MM:SS SQSH message", with no year. Maximus
// and BinkleyTerm may write the same file in the same form under their own
// tags: their dates are taken, their lines count nothing. An area line
// ":   TAG (Toss=nnnn  Sent=nnnn  Dupe=nnnn)" is written per packet and
// per scan pass, so each adds to the area; Sent= counts copies to links.
#include <string>

#include "scan/tosser_log_formats.hpp"
#include "tosser_blocks.hpp"
#include "tosser_line_reading.hpp"

namespace quorvex {
namespace {

using tosser::Cursor;

class SquishLogFormat final : public LogFormat {
 public:
  SquishLogFormat(CalendarDate today, ScanTier tier)
      : today_(today), fromBuffer_(tier != ScanTier::exactSteps) {}

  [[gnu::always_inline]] LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    // The level, a blank, "DD Mon", a blank, the time and a blank.
    constexpr std::size_t dayAt = 2;
    constexpr std::size_t fieldSize = 6;
    Cursor cursor{rawLine, dayAt + fieldSize};
    if (rawLine.size() < dayAt + fieldSize || rawLine[1] != ' ') return line;
    const std::optional<CalendarDate> date = dayAndMonth_.of(
        rawLine.data() + dayAt, [this](std::string_view field) { return dateOf(field); });
    if (!date || !cursor.take(" ") || !times_.read(cursor) || !cursor.take(" ")) return line;
    if (cursor.take("SQSH ")) readMessage(rawLine[0], cursor, line);
    dates_.give(*date, line);
    return line;
  }

  bool takeBufferedLines(LogScan& scan) override {
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this, knownAreas_);
  }

  void startAgain() override {
    knownAreas_.forget();
    dates_.forget();
    scanning_ = false;
  }

 private:
  // "DD Mon" as the date on or before today.
  std::optional<CalendarDate> dateOf(std::string_view field) const {
    Cursor cursor{field};
    const std::optional<int> day = cursor.fixedNumber(2);
    if (!day || !cursor.take(" ")) return std::nullopt;
    const std::optional<int> month = tosser::monthOfName(cursor.rest());
    if (!month) return std::nullopt;
    return tosser::dateOnOrBefore(*month, *day, today_);
  }

  void readMessage(char level, Cursor cursor, LogLine& line) {
    if (level == '#') {
      if (cursor.take("Scanning messages")) scanning_ = true;
      if (cursor.take("Tossing")) scanning_ = false;
      return;
    }
    if (level != ':' || !cursor.skipBlanks()) return;
    const std::optional<std::string_view> tag = cursor.token();
    if (!tag || !cursor.skipBlanks() || !cursor.take("(Toss=")) return;
    const std::optional<std::string_view> tossed = cursor.digits();
    std::optional<std::string_view> sent;
    std::optional<std::string_view> dupes;
    if (tossed && cursor.take("  Sent=")) sent = cursor.digits();
    if (sent && cursor.take("  Dupe=")) dupes = cursor.digits();
    if (!tossed || !cursor.take(")") || !cursor.atEnd()) return;
    const std::optional<Single> tossCount = tosser::countOf(*tossed);
    const std::optional<Single> sentCount = sent ? tosser::countOf(*sent) : Single{0};
    const std::optional<Single> dupeCount = dupes ? tosser::countOf(*dupes) : Single{0};
    const bool fits = tossCount && sentCount && dupeCount;
    if (!tosser::makeCountsLine(*tag, fits ? tossCount : std::nullopt, area_, line)) return;
    if (scanning_) {
      line.counts.exported = *sentCount;
    } else {
      line.counts.imported = *tossCount;
      line.counts.duplicates = *dupeCount;
    }
  }

  CalendarDate today_;
  bool fromBuffer_;
  tosser::KeptTime times_;
  tosser::KnownAreas knownAreas_;
  tosser::KeptDate<6> dayAndMonth_;
  tosser::DateChanges dates_;
  bool scanning_ = false;
  std::string area_;
};

}  // namespace

std::unique_ptr<LogFormat> squishLogFormat(CalendarDate today, ScanTier tier) {
  return std::make_unique<SquishLogFormat>(today, tier);
}

}  // namespace quorvex
