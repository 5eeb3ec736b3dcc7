// ENiGMA's log: one JSON object per line (bunyan), stamped in UTC by its
// "time" field. Every line that may count or open a date is parsed by
// nlohmann's SAX parser, which hands over only the fields the format reads
// and builds no object; a line that cannot (no field of an area's counts,
// and every "time" field on the date given last) is taken as plain without
// a parse, as the parse would take it.
#include <time.h>

#include <algorithm>
#include <charconv>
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

// The fields of one line that the format reads, handed over by the SAX
// parser: the object's own "time", "areaTag" and "messagesExported", and
// the members of its "areaSuccess" and "areaDuplicates" objects. A field
// given twice takes its last value, as the parsed object would.
class LineFields final : public nlohmann::json_sax<nlohmann::json> {
 public:
  enum class Value : std::uint8_t { absent, count, other };
  struct Member {
    std::string name;
    Value value = Value::other;
    std::uint64_t count = 0;
    std::size_t order = 0;  // where the name stood among the members
  };
  struct Members {
    bool isObject = false;
    std::vector<Member> list;  // in the order of the names, each name once
  };

  void clear() {
    depth_ = 0;
    key_ = Key::other;
    hasTime = false;
    tagIsString = false;
    exported = Value::absent;
    success.isObject = false;
    success.list.clear();
    duplicates.isObject = false;
    duplicates.list.clear();
    members_ = nullptr;
  }

  bool hasTime = false;
  std::string time;
  bool tagIsString = false;
  std::string tag;
  Value exported = Value::absent;
  std::uint64_t exportedCount = 0;
  Members success;
  Members duplicates;

  bool null() override { return scalar(Value::other, 0); }
  bool boolean(bool /*value*/) override { return scalar(Value::other, 0); }
  bool number_integer(number_integer_t /*value*/) override { return scalar(Value::other, 0); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Value::count, value); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return scalar(Value::other, 0);
  }
  bool string(string_t& value) override {
    if (depth_ == 1) {
      if (key_ == Key::time) {
        hasTime = true;
        time = value;
        return true;
      }
      if (key_ == Key::areaTag) {
        tagIsString = true;
        tag = value;
        return true;
      }
    }
    return scalar(Value::other, 0);
  }
  bool binary(binary_t& /*value*/) override { return scalar(Value::other, 0); }
  bool start_object(std::size_t /*elements*/) override {
    if (depth_ == 1 && (key_ == Key::areaSuccess || key_ == Key::areaDuplicates)) {
      members_ = key_ == Key::areaSuccess ? &success : &duplicates;
      members_->isObject = true;
      members_->list.clear();
      ++depth_;
      return true;
    }
    return container();
  }
  bool end_object() override {
    if (depth_ == 2 && members_ != nullptr) {
      sortMembers(*members_);
      members_ = nullptr;
    }
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*elements*/) override { return container(); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_ = keyOf(name);
    } else if (depth_ == 2 && members_ != nullptr) {
      Member& member = members_->list.emplace_back();
      member.name = name;
      member.order = members_->list.size() - 1;
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) override {
    return false;
  }

 private:
  enum class Key : std::uint8_t {
    time,
    areaTag,
    messagesExported,
    areaSuccess,
    areaDuplicates,
    other
  };

  static Key keyOf(std::string_view name) {
    if (name == "time") return Key::time;
    if (name == "areaTag") return Key::areaTag;
    if (name == "messagesExported") return Key::messagesExported;
    if (name == "areaSuccess") return Key::areaSuccess;
    if (name == "areaDuplicates") return Key::areaDuplicates;
    return Key::other;
  }

  // A value of the object's own field other than the strings taken above.
  void topValue(Value value, std::uint64_t count) {
    switch (key_) {
      case Key::time:
        hasTime = false;
        break;
      case Key::areaTag:
        tagIsString = false;
        break;
      case Key::messagesExported:
        exported = value;
        exportedCount = count;
        break;
      case Key::areaSuccess:
      case Key::areaDuplicates: {
        Members& members = key_ == Key::areaSuccess ? success : duplicates;
        members.isObject = false;
        members.list.clear();
        break;
      }
      case Key::other:
        break;
    }
  }
  bool scalar(Value value, std::uint64_t count) {
    if (depth_ == 1) {
      topValue(value, count);
    } else if (depth_ == 2 && members_ != nullptr && !members_->list.empty()) {
      members_->list.back().value = value;
      members_->list.back().count = count;
    }
    return true;
  }
  bool container() {
    if (depth_ == 1) topValue(Value::other, 0);
    ++depth_;
    return true;
  }
  // The members by name, the last of a name given twice kept. A stable
  // sort would take a buffer for every line; the order field keeps the
  // members of one name in their order without one.
  static void sortMembers(Members& members) {
    std::vector<Member>& list = members.list;
    std::sort(list.begin(), list.end(), [](const Member& a, const Member& b) {
      return a.name != b.name ? a.name < b.name : a.order < b.order;
    });
    auto last = list.begin();
    for (auto at = list.begin(); at != list.end(); ++at) {
      auto next = at + 1;
      if (next != list.end() && next->name == at->name) continue;
      if (last != at) *last = std::move(*at);
      ++last;
    }
    list.erase(last, list.end());
  }

  int depth_ = 0;
  Key key_ = Key::other;
  Members* members_ = nullptr;  // the object of counts being read
};

class EnigmaLogFormat final : public LogFormat {
 public:
  explicit EnigmaLogFormat(ScanTier tier) : fromBuffer_(tier != ScanTier::exactSteps) {}

  LogLine readLine(std::string_view rawLine) override {
    LogLine line;
    pending_.clear();
    if (rawLine.empty() || rawLine.front() != '{' || rawLine.back() != '}') return line;
    if (certainlyPlain(rawLine)) return line;
    fields_.clear();
    if (!nlohmann::json::sax_parse(rawLine.begin(), rawLine.end(), &fields_) || !fields_.hasTime) {
      return line;
    }
    const std::optional<CalendarDate> date = localDate(fields_.time);
    if (!date) return line;
    readCounts();
    if (!pending_.empty()) takePending(line);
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
    return fromBuffer_ && tosser::takeBufferedLines(scan, *this, knownAreas_);
  }

  void startAgain() override {
    knownAreas_.forget();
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

  // A line that the parse would make plain whatever it holds: one with no
  // escape (so every name stands as written), no name of an area's counts,
  // and each "time" name followed at once by a time on the date given last.
  bool certainlyPlain(std::string_view line) {
    const std::optional<CalendarDate> given = dates_.given();
    if (!given || holdsCounts(line) || line.find('\\') != std::string_view::npos) return false;
    constexpr std::string_view timeName = "\"time\"";
    for (std::size_t at = line.find(timeName); at != std::string_view::npos;
         at = line.find(timeName, at + timeName.size())) {
      const std::size_t value = at + timeName.size();
      if (line.substr(value, 2) != ":\"") return false;
      if (localDate(line.substr(value + 2)) != given) return false;
    }
    return true;
  }

  // Whether "head" followed by "tail" stands in the line: found by the
  // tail, whose capital letter is rare in a line of JSON, where a search
  // by the head would stop at every quote.
  static bool holdsName(std::string_view line, std::string_view head, std::string_view tail) {
    for (std::size_t at = line.find(tail); at != std::string_view::npos;
         at = line.find(tail, at + 1)) {
      if (at >= head.size() && line.substr(at - head.size(), head.size()) == head) return true;
    }
    return false;
  }

  static bool holdsCounts(std::string_view line) {
    return holdsName(line, "\"messages", "Exported\"") || holdsName(line, "\"area", "Success\"") ||
           holdsName(line, "\"area", "Duplicates\"");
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
  static void take(LineFields::Value value, std::uint64_t number, std::optional<Single>& count,
                   bool& refused) {
    if (value != LineFields::Value::count) return;
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    count = tosser::countOf(
        std::string_view(digits.data(), static_cast<std::size_t>(written.ptr - digits.data())));
    if (!count) refused = true;
  }

  void readCounts() {
    if (fields_.tagIsString && fields_.exported != LineFields::Value::absent) {
      Pending& area = pendingOf(fields_.tag);
      take(fields_.exported, fields_.exportedCount, area.exported, area.refused);
    }
    for (const bool imports : {true, false}) {
      const LineFields::Members& members = imports ? fields_.success : fields_.duplicates;
      if (!members.isObject) continue;
      for (const LineFields::Member& member : members.list) {
        Pending& area = pendingOf(member.name);
        take(member.value, member.count, imports ? area.imported : area.duplicates, area.refused);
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
  tosser::KnownAreas knownAreas_;
  tosser::DateChanges dates_;
  LineFields fields_;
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
