// The JSON file, built with nlohmann's JSON library (keeping the fields in
// the order they are added) and written a line at a time.
#include "bulletin/json_report.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <unordered_set>

#include "basic/cp437.hpp"
#include "bulletin/history_report.hpp"
#include "scan/day_number.hpp"

namespace quorvex {
namespace {

using Json = nlohmann::ordered_json;

// A whole number becomes a JSON integer, any other number a real.
Json numberValue(double value) {
  constexpr double exactWholeLimit = 0x1p53;
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < exactWholeLimit) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

Json nameValue(std::string_view cp437Name) {
  std::string utf8;
  appendUtf8OfCp437(utf8, cp437Name);
  return utf8;
}

Json dateValue(const std::optional<CalendarDate>& date) {
  if (!date) return nullptr;
  return isoDateOf(*date);
}

// The exports, imports and duplicates, for a log that records them; a log
// that records exports only has none of these fields.
void addFigures(Json& object, const AreaReport& report, const AreaFigures& figures,
                std::string_view prefix) {
  if (!report.hasFigures) return;
  const std::string name(prefix);
  object[name + "exported"] = numberValue(figures.exported);
  object[name + "imported"] = numberValue(figures.imported);
  object[name + "duplicates"] = numberValue(figures.duplicates);
}

Json dayValue(const std::optional<std::int32_t>& day) {
  if (!day) return nullptr;
  return isoDateOf(calendarDateOf(*day));
}

// The store's figures: its span, the daily totals of the last 90 days (null
// for a day the store holds nothing of) and every area of the store, those
// that this run's log did not name included.
Json historyValue(const HistoryFigures& history, const AreaReport& report) {
  const std::int32_t dailyFrom = history.today - (dailyCountDays - 1);
  Json totals = Json::array();
  auto held = history.daily.begin();
  for (std::int32_t day = dailyFrom; day <= history.today; ++day) {
    while (held != history.daily.end() && held->day < day) ++held;
    if (held != history.daily.end() && held->day == day) {
      totals.push_back(held->exported);
    } else {
      totals.push_back(nullptr);
    }
  }
  std::unordered_set<std::string_view> reported;
  for (const ReportedArea& area : report.areas) reported.insert(area.name);
  Json areas = Json::array();
  for (const AreaHistory* area : areasByAllTime(history)) {
    Json object{{"name", nameValue(area->area)},  {"in_report", reported.contains(area->area)},
                {"last_7_days", area->last7},     {"last_30_days", area->last30},
                {"last_365_days", area->last365}, {"all_time", area->allTime}};
    // Absent where no log of the area recorded them.
    if (area->allTimeImported) object["all_time_imported"] = *area->allTimeImported;
    if (area->allTimeDuplicates) object["all_time_duplicates"] = *area->allTimeDuplicates;
    object["first_day"] = dayValue(area->firstDay);
    object["last_day"] = dayValue(area->lastDay);
    object["daily"] = area->last90;
    areas.push_back(std::move(object));
  }
  std::optional<std::int32_t> first;
  std::optional<std::int32_t> last;
  if (history.span) {
    first = history.span->firstDay;
    last = history.span->lastDay;
  }
  return Json{{"today", dayValue(history.today)},  {"first_day", dayValue(first)},
              {"last_day", dayValue(last)},        {"daily_from", dayValue(dailyFrom)},
              {"daily_totals", std::move(totals)}, {"areas", std::move(areas)}};
}

// An element line of an indented array that holds a number or null, with
// the comma after it if any.
bool isNumberElement(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::string_view token = line.substr(first);
  if (token.ends_with(',')) token.remove_suffix(1);
  if (token == "null") return true;
  return !token.empty() && token.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
}

// Takes the library's indented text as it writes it and hands on its lines,
// so that the file is never held whole. Two changes on the way: byte 127,
// which the library writes as it is, becomes \u007f, so that it cannot act
// on a terminal that shows the file (it occurs only inside strings, where
// the escape keeps the JSON valid); and an array of numbers (the daily
// counts), whose every element the library puts on a line of its own, is
// joined onto one line. Strings never hold a line feed (the library writes
// it as \n), so the text can be taken a line at a time.
class JsonLines final : public std::streambuf {
 public:
  explicit JsonLines(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

  // Hands on the last line, which has no line feed after it.
  void finish() {
    take();
    if (collecting_) giveUpArray();
  }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) add(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) add(bytes[i]);
    return count;
  }

 private:
  void add(char c) {
    if (c == '\n') {
      take();
    } else if (c == '\x7f') {
      line_.append("\\u007f");
    } else {
      line_.push_back(c);
    }
  }

  void take() {
    const std::string_view line = line_;
    if (collecting_) {
      if (isNumberElement(line)) {
        std::string_view token = line.substr(line.find_first_not_of(' '));
        if (token.ends_with(',')) token.remove_suffix(1);
        if (elements_ > 0) tokens_.append(", ");
        tokens_.append(token);
        heldLines_.append(line).push_back('\n');
        ++elements_;
        line_.clear();
        return;
      }
      const std::size_t first = line.find_first_not_of(' ');
      if (elements_ > 0 && first != std::string_view::npos && line[first] == ']') {
        opening_.append(tokens_).append(line.substr(first));
        sink_(opening_);
        collecting_ = false;
        line_.clear();
        return;
      }
      giveUpArray();
    }
    if (line.ends_with('[')) {
      opening_ = line;
      tokens_.clear();
      heldLines_.clear();
      elements_ = 0;
      collecting_ = true;
    } else {
      sink_(line);
    }
    line_.clear();
  }

  // The array held is no array of numbers: its lines as they were.
  void giveUpArray() {
    sink_(opening_);
    std::size_t from = 0;
    for (std::size_t i = 0; i < elements_; ++i) {
      const std::size_t end = heldLines_.find('\n', from);
      sink_(std::string_view(heldLines_).substr(from, end - from));
      from = end + 1;
    }
    collecting_ = false;
  }

  const std::function<void(std::string_view)>& sink_;
  std::string line_;
  // An array being read whose elements so far are numbers: its opening
  // line, its elements joined, and their lines as written.
  bool collecting_ = false;
  std::string opening_;
  std::string tokens_;
  std::string heldLines_;
  std::size_t elements_ = 0;
};

}  // namespace

void forEachJsonLine(const AreaReport& report, const HistoryFigures* history,
                     const std::function<void(std::string_view)>& sink) {
  Json areas = Json::array();
  for (const ReportedArea& area : report.areas) {
    Json object{{"rank", area.rank},
                {"name", nameValue(area.name)},
                {"days", numberValue(area.daysActive)},
                {"messages", numberValue(area.sent)}};
    addFigures(object, report, area.figures, "");
    object["percent"] = numberValue(area.percent);
    object["removed"] = area.removed;
    areas.push_back(std::move(object));
  }
  Json unused = Json::array();
  for (const ReportedArea& area : report.unused) unused.push_back(nameValue(area.name));

  Json object = {
      {"format_version", jsonFormatVersion},
      {"generated", isoTextOf(report.generated)},
      {"window_days", numberValue(report.windowDays)},
      {"first_date", dateValue(report.firstDate)},
      {"last_date", dateValue(report.lastDate)},
      {"day_count", numberValue(report.dayCount)},
      {"total_messages", numberValue(report.exportTotal)},
  };
  addFigures(object, report, report.figureTotals, "total_");
  object["areas"] = std::move(areas);
  object["unused_areas"] = std::move(unused);
  object["warnings"] = report.warnings;
  if (history != nullptr) object["history"] = historyValue(*history, report);
  JsonLines lines(sink);
  std::ostream stream(&lines);
  stream << std::setw(2) << object;
  lines.finish();
}

std::string jsonReportText(const AreaReport& report, const HistoryFigures* history) {
  std::string text;
  bool first = true;
  forEachJsonLine(report, history, [&](std::string_view line) {
    if (!first) text.push_back('\n');
    first = false;
    text.append(line);
  });
  return text;
}

void writeJsonReport(const ConfiguredPath& path, const OutputJob& job) {
  FileTable& files = job.files;
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(path, fileNumber, FileMode::output);
  forEachJsonLine(job.report, job.history,
                  [&](std::string_view line) { files.writeLine(fileNumber, line); });
  files.closeFile(fileNumber);
}

}  // namespace quorvex
