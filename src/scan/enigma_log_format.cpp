// ENiGMA's log: one JSON object per line (bunyan), stamped in UTC by its
// "time" field. Only the lines that hold the fields of an area count are
// parsed whole; every other line yields its date from the "time" field
// alone, so that the common lines take no allocation.
#include <time.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scan/tosser_log_formats.hpp"
#include "tosser_blocks.hpp"
#include "tosser_line_reading.hpp"

namespace quorvex {
namespace {

using tosser::Cursor;

// "YYYY-MM-DDTHH:MM:SS" and the rest of an ISO time in UTC, as seconds
// since the epoch.
std::optional<std::int64_t> utcSeconds(std::string_view text) {
  Cursor cursor{text};
  const std::optional<int> year = cursor.fixedNumber(4);
  const std::optional<int> month = year && cursor.take("-") ? cursor.fixedNumber(2) : std::nullopt;
  const std::optional<int> day = month && cursor.take("-") ? cursor.fixedNumber(2) : std::nullopt;
  if (!day || !cursor.take("T")) return std::nullopt;
  const std::optional<int> time = cursor.timeOfDay();
  if (!time || !tosser::isCalendarDate({*year, *month, *day})) return std::nullopt;
  if (cursor.take(".")) cursor.digits();
  if (!cursor.take("Z")) return std::nullopt;
  struct tm fields {};
  fields.tm_year = *year - 1900;
  fields.tm_mon = *month - 1;
  fields.tm_mday = *day;
  return static_cast<std::int64_t>(timegm(&fields)) + *time;
}

class EnigmaLogFormat final : public LogFormat {
 public:
  explicit EnigmaLogFormat(ScanTier tier) : fromBuffer_(tier != ScanTier::exactSteps) {}

  LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    pending_.clear();
    if (rawLine.empty() || rawLine.front() != '{' || rawLine.back() != '}') return line;
    std::optional<CalendarDate> date;
    if (holdsCounts(rawLine)) {
      const nlohmann::json object = nlohmann::json::parse(rawLine, nullptr, false);
      if (!object.is_object()) return line;
      const auto time = object.find("time");
      if (time == object.end() || !time->is_string()) return line;
      date = localDate(time->get_ref<const std::string&>());
      if (!date) return line;
      readCounts(object);
      if (!pending_.empty()) takePending(line);
    } else {
      const std::size_t field = rawLine.rfind("\"time\":\"");
      if (field == std::string_view::npos) return line;
      date = localDate(rawLine.substr(field + 8));
      if (!date) return line;
    }
    dates_.give(*date, line);
    return line;
  }

  bool moreCounts(LogLine& line) override {
    if (next_ >= pending_.size()) return false;
    line = LogLine{};
    takePending(line);
    return true;
  }

  bool takeBufferedLines(LogScan& scan) override {
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this);
  }

  void startAgain() override {
    dates_.forget();
    pending_.clear();
    next_ = 0;
  }

 private:
  struct Pending {
    std::string tag;
    std::optional<Single> exported;
    std::optional<Single> imported;
    std::optional<Single> duplicates;
    bool refused = false;
  };

  static bool holdsCounts(std::string_view line) {
    return line.find("\"messagesExported\"") != std::string_view::npos ||
           line.find("\"areaSuccess\"") != std::string_view::npos ||
           line.find("\"areaDuplicates\"") != std::string_view::npos;
  }

  // The local date of a UTC time, kept for the minute it falls in (every
  // offset of a time zone is whole minutes).
  std::optional<CalendarDate> localDate(std::string_view text) {
    const std::optional<std::int64_t> seconds = utcSeconds(text);
    if (!seconds) return std::nullopt;
    const std::int64_t minute = *seconds / 60 - (*seconds % 60 < 0 ? 1 : 0);
    if (keptMinute_ == minute) return keptDate_;
    const time_t moment = static_cast<time_t>(*seconds);
    struct tm local {};
    if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
    keptMinute_ = minute;
    keptDate_ = CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    return keptDate_;
  }

  Pending& pendingOf(const std::string& tag) {
    for (Pending& area : pending_) {
      if (area.tag == tag) return area;
    }
    Pending& area = pending_.emplace_back();
    area.tag = tag;
    return area;
  }

  // A count is a whole number from 0 up; one beyond the scan's counts is
  // refused, any other value is no count.
  static void take(const nlohmann::json& value, std::optional<Single>& count, bool& refused) {
    if (!value.is_number_unsigned()) return;
    const std::string digits = std::to_string(value.get<std::uint64_t>());
    count = tosser::countOf(digits);
    if (!count) refused = true;
  }

  void readCounts(const nlohmann::json& object) {
    const auto tag = object.find("areaTag");
    const auto exported = object.find("messagesExported");
    if (tag != object.end() && tag->is_string() && exported != object.end()) {
      Pending& area = pendingOf(tag->get_ref<const std::string&>());
      take(*exported, area.exported, area.refused);
    }
    for (const char* field : {"areaSuccess", "areaDuplicates"}) {
      const auto areas = object.find(field);
      if (areas == object.end() || !areas->is_object()) continue;
      for (const auto& [name, value] : areas->items()) {
        Pending& area = pendingOf(name);
        take(value, field[4] == 'S' ? area.imported : area.duplicates, area.refused);
      }
    }
    // Areas with no count that could be read, and keys that are no tag
    // (empty, or with a blank in them, which no tosser's tag has), are of
    // no form.
    std::erase_if(pending_, [](const Pending& area) {
      return area.tag.empty() || area.tag.find_first_of(" \t") != std::string::npos ||
             (!area.refused && !area.exported && !area.imported && !area.duplicates);
    });
    next_ = 0;
  }

  void takePending(LogLine& line) {
    const Pending& area = pending_[next_++];
    if (!tosser::makeCountsLine(area.tag, area.refused ? std::nullopt : std::optional(Single{0}),
                                area_, line)) {
      return;
    }
    line.counts.exported = area.exported.value_or(0);
    line.counts.imported = area.imported.value_or(0);
    line.counts.duplicates = area.duplicates.value_or(0);
  }

  bool fromBuffer_;
  tosser::DateChanges dates_;
  std::vector<Pending> pending_;
  std::size_t next_ = 0;
  std::optional<std::int64_t> keptMinute_;
  CalendarDate keptDate_;
  std::string area_;
};

}  // namespace

std::unique_ptr<LogFormat> enigmaLogFormat(ScanTier tier) {
  return std::make_unique<EnigmaLogFormat>(tier);
}

}  // namespace quorvex
