// CrashMail II's log: "C DD-Mon-YY HH:MM:SS message", C a category letter;
// nested work indents the message. It logs no export count per area: at
// LOGLEVEL 4 each message exported gets a line that ends with its area's
// tag. A toss ends with one "Area TAG -- N messages" line per area, with
// " (D dupes)" when there were any.
#include <string>

#include "scan/tosser_log_formats.hpp"
#include "tosser_blocks.hpp"
#include "tosser_line_reading.hpp"

namespace quorvex {
namespace {

using tosser::Cursor;

class CrashmailLogFormat final : public LogFormat {
 public:
  explicit CrashmailLogFormat(ScanTier tier) : fromBuffer_(tier != ScanTier::exactSteps) {}

  LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    // The category, a blank, "DD-Mon-YY", a blank, the time and a blank.
    constexpr std::size_t dayAt = 2;
    constexpr std::size_t fieldSize = 9;
    Cursor cursor{rawLine, dayAt + fieldSize};
    if (rawLine.size() < dayAt + fieldSize || rawLine[1] != ' ') return line;
    const std::optional<CalendarDate> date = dayMonthYear_.of(rawLine.data() + dayAt, dateOf);
    if (!date || !cursor.take(" ") || !times_.read(cursor) || !cursor.take(" ")) return line;
    cursor.skipBlanks(0);
    readMessage(cursor, line);
    dates_.give(*date, line);
    return line;
  }

  bool takeBufferedLines(LogScan& scan) override {
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this, knownAreas_);
  }

  void startAgain() override {
    knownAreas_.forget();
    dates_.forget();
    exportLines_ = 0;
    exportsTotal_ = 0;
  }

  // Below LOGLEVEL 4 the run totals report exports that no line names an
  // area for.
  std::string warningOfLog() const override {
    if (exportLines_ > 0 || exportsTotal_ == 0) return {};
    return "CrashMail logged " + std::to_string(exportsTotal_) +
           " messages exported but no \"Exporting message\" line: set LOGLEVEL 4 to count "
           "them per area";
  }

 private:
  // "DD-Mon-YY", the two-digit year placed in its century by the scan.
  static std::optional<CalendarDate> dateOf(std::string_view field) {
    Cursor cursor{field};
    const std::optional<int> day = cursor.fixedNumber(2);
    if (!day || !cursor.take("-")) return std::nullopt;
    const std::optional<int> month = tosser::monthOfName(cursor.rest().substr(0, 3));
    cursor.at += 3;
    const std::optional<int> year =
        month && cursor.take("-") ? cursor.fixedNumber(2) : std::nullopt;
    if (!year) return std::nullopt;
    const CalendarDate date{2000 + *year, *month, *day};
    if (!tosser::isCalendarDate(date)) return std::nullopt;
    return date;
  }

  void readMessage(Cursor cursor, LogLine& line) {
    // The run's total: "N messages exported" ("1 message exported").
    if (Cursor total = cursor; const std::optional<std::string_view> digits = total.digits()) {
      if ((total.take(" messages exported") || total.take(" message exported")) && total.atEnd()) {
        exportsTotal_ += static_cast<long>(tosser::countOf(*digits).value_or(0));
        return;
      }
    }
    if (cursor.take("Exporting message #")) {
      ++exportLines_;
      // The names are quoted and may hold anything: the tag follows the
      // last quote. Netmail ends with " at ADDRESS" instead.
      const std::string_view rest = cursor.rest();
      const std::size_t quote = rest.rfind("\" in ");
      if (quote == std::string_view::npos) return;
      Cursor tagCursor{rest, quote + 5};
      const std::optional<std::string_view> tag = tagCursor.token();
      if (!tag || !tagCursor.atEnd()) return;
      if (tosser::makeCountsLine(*tag, Single{1}, area_, line)) line.counts.exported = 1;
      return;
    }
    if (!cursor.take("Area ")) return;
    const std::optional<std::string_view> tag = cursor.token();
    if (!tag || !cursor.take(" -- ")) return;
    const std::optional<std::string_view> messages = cursor.digits();
    if (!messages || !cursor.take(" messages")) return;
    std::optional<std::string_view> dupes;
    if (cursor.take(" (")) {
      dupes = cursor.digits();
      if (!dupes || !cursor.take(" dupes)")) return;
    }
    if (!cursor.atEnd()) return;
    const std::optional<Single> imported = tosser::countOf(*messages);
    const std::optional<Single> duplicates = dupes ? tosser::countOf(*dupes) : Single{0};
    const bool fits = imported && duplicates;
    if (!tosser::makeCountsLine(*tag, fits ? imported : std::nullopt, area_, line)) return;
    line.counts.imported = *imported;
    line.counts.duplicates = *duplicates;
  }

  bool fromBuffer_;
  tosser::KeptTime times_;
  tosser::KnownAreas knownAreas_;
  tosser::KeptDate<9> dayMonthYear_;
  tosser::DateChanges dates_;
  std::string area_;
  long exportLines_ = 0;
  long exportsTotal_ = 0;
};

}  // namespace

std::unique_ptr<LogFormat> crashmailLogFormat(ScanTier tier) {
  return std::make_unique<CrashmailLogFormat>(tier);
}

}  // namespace quorvex
