// The JSON file, built with nlohmann's JSON library (keeping the fields in
// the order they are added) and written a line at a time.
#include "bulletin/json_report.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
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

// The library writes every element of an array on a line of its own; an
// array of numbers (the daily counts) is joined onto one line, so that 90
// days take one line rather than 90. Strings never hold a line feed (the
// library writes it as \n), so the text is taken a line at a time.
std::string withNumberArraysJoined(std::string_view json) {
  std::string joined;
  joined.reserve(json.size());
  std::size_t from = 0;
  auto nextLine = [&json](std::size_t at) {
    const std::size_t end = std::min(json.find('\n', at), json.size());
    return std::pair{json.substr(at, end - at), end + 1};
  };
  while (from < json.size()) {
    const auto [line, next] = nextLine(from);
    joined.append(line);
    from = next;
    if (!line.ends_with('[')) {
      if (from <= json.size()) joined.push_back('\n');
      continue;
    }
    // The elements up to the closing line, if every one is a number.
    std::size_t at = from;
    std::size_t elements = 0;
    while (at < json.size()) {
      const auto [element, after] = nextLine(at);
      if (!isNumberElement(element)) break;
      ++elements;
      at = after;
    }
    const std::string_view closing = at < json.size() ? nextLine(at).first : std::string_view();
    if (elements == 0 || closing.find_first_not_of(' ') == std::string_view::npos ||
        closing[closing.find_first_not_of(' ')] != ']') {
      joined.push_back('\n');
      continue;
    }
    for (std::size_t i = 0; i < elements; ++i) {
      const auto [element, after] = nextLine(from);
      std::string_view token = element.substr(element.find_first_not_of(' '));
      if (token.ends_with(',')) token.remove_suffix(1);
      if (i > 0) joined.append(", ");
      joined.append(token);
      from = after;
    }
    const auto [close, after] = nextLine(from);
    joined.append(close.substr(close.find_first_not_of(' ')));
    from = after;
    if (from <= json.size()) joined.push_back('\n');
  }
  return joined;
}

}  // namespace

std::string jsonReportText(const AreaReport& report, const HistoryFigures* history) {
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
  const std::string json = withNumberArraysJoined(object.dump(2));
  // The library writes byte 127 as it is; written as \u007f it cannot act on
  // a terminal that shows the file. It occurs only inside strings, where the
  // escape keeps the JSON valid.
  std::string escaped;
  escaped.reserve(json.size());
  for (const char c : json) {
    if (c == '\x7f') {
      escaped.append("\\u007f");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

void writeJsonReport(const ConfiguredPath& path, const OutputJob& job) {
  const std::string json = jsonReportText(job.report, job.history);
  FileTable& files = job.files;
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(path, fileNumber, FileMode::output);
  // A line feed occurs only between the indented lines, since the library
  // writes one inside a string as \n.
  std::size_t from = 0;
  while (from <= json.size()) {
    const std::size_t end = std::min(json.find('\n', from), json.size());
    files.writeLine(fileNumber, std::string_view(json).substr(from, end - from));
    from = end + 1;
  }
  files.closeFile(fileNumber);
}

}  // namespace quorvex
