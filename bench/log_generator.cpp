// The activity-log generator. Speed matters, since benchmarks generate logs
// of gigabytes: lines are built with hand-rolled digit formatting into a
// 1 MB buffer that is written out in large writes, and the random numbers
// come from a small splitmix generator.
#include "log_generator.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::bench {

std::int64_t daysFromCivil(const CivilDate& date) {
  // Eras of 400 years; March is the first month of the computing year so
  // that the leap day falls at the end.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

CivilDate localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

bool readDigits(std::string_view text, std::size_t from, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool parseDate(const std::string& text, CivilDate& date) {
  const std::string_view t(text);
  CivilDate parsed;
  bool ok = false;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {  // YYYY-MM-DD
    ok = readDigits(t, 0, 4, parsed.year) && readDigits(t, 5, 2, parsed.month) &&
         readDigits(t, 8, 2, parsed.day);
  } else if ((t.size() == 8 || t.size() == 10) && t[2] == '-' && t[5] == '-') {
    ok = readDigits(t, 0, 2, parsed.month) && readDigits(t, 3, 2, parsed.day) &&
         readDigits(t, 6, t.size() - 6, parsed.year);
    if (t.size() == 8) parsed.year += 2000;
  }
  if (!ok || parsed.month < 1 || parsed.month > 12 || parsed.day < 1) return false;
  // A real date survives the round trip through its day count unchanged.
  const CivilDate back = civilFromDays(daysFromCivil(parsed));
  if (back.day != parsed.day || back.month != parsed.month) return false;
  date = parsed;
  return true;
}

std::string areaName(int index) {
  static constexpr std::array<std::string_view, 40> known = {
      "GENERAL",  "NETMAIL", "SYSOP",    "PROGRAM",   "HAMRADIO",    "GAMES",       "FORSALE",
      "WEATHER",  "LINUX",   "RETRO",    "SCIFI",     "ANNOUNCE",    "MODEMS",      "PASCAL",
      "C_ECHO",   "ASM",     "BBSADS",   "HUMOR",     "ASTRONOMY",   "MUSIC",       "MOVIES",
      "BOOKS",    "COOKING", "GARDEN",   "CARS",      "PROGRAMMING", "TRAVEL",      "SPORTS",
      "POLITICS", "SCIENCE", "HISTORY",  "PHOTO",     "ELECTRON",    "WOODWORKING", "CHESS",
      "PETS",     "FISHING", "AVIATION", "GENEALOGY", "TRADEWARS"};
  if (index < static_cast<int>(known.size())) {
    return std::string(known[static_cast<std::size_t>(index)]);
  }
  // The long tail: regional and topical echoes with a number.
  static constexpr std::array<std::string_view, 8> stems = {"LOCAL", "TECH", "CHAT", "FILE",
                                                            "NEWS",  "ECHO", "HELP", "TEST"};
  const int n = index - static_cast<int>(known.size());
  std::string name(stems[static_cast<std::size_t>(n % 8)]);
  name += std::to_string(n / 8 + 1);
  return name;
}

namespace {

// splitmix64: small, fast and good enough for picking log contents.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  std::uint32_t below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
  }
  // True with the given chance in 65536.
  bool chance(std::uint32_t outOf65536) { return (next() & 0xFFFF) < outOf65536; }

 private:
  std::uint64_t state_;
};

class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(capacity); }
  ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view t) { buffer_.insert(buffer_.end(), t.begin(), t.end()); }
  void number(std::uint64_t value) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) buffer_.push_back(digits[--count]);
  }
  void twoDigits(int value) {
    buffer_.push_back(static_cast<char>('0' + value / 10 % 10));
    buffer_.push_back(static_cast<char>('0' + value % 10));
  }
  // Ends the line; returns false when a write failed.
  bool endLine() {
    buffer_.push_back('\r');
    buffer_.push_back('\n');
    ++lines_;
    if (buffer_.size() >= capacity - 4096) return flush();
    return true;
  }
  bool flush() {
    const char* at = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      const ssize_t wrote = ::write(fd_, at, left);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      at += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
    written_ += buffer_.size();
    buffer_.clear();
    return true;
  }
  std::uint64_t bytes() const { return written_ + buffer_.size(); }
  std::uint64_t lines() const { return lines_; }

 private:
  static constexpr std::size_t capacity = 1u << 20;
  int fd_;
  std::vector<char> buffer_;
  std::uint64_t written_ = 0;
  std::uint64_t lines_ = 0;
};

struct Area {
  std::string upper;
  std::string mixed;            // "General": first letter upper, the rest lower
  std::uint32_t chance = 0;     // of exporting in a run, in 65536
  std::uint32_t countSpan = 1;  // counts are 0 to countSpan - 1
};

std::vector<Area> boardAreas(int count) {
  std::vector<Area> areas;
  areas.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Area area;
    area.upper = areaName(i);
    area.mixed = area.upper;
    for (std::size_t c = 1; c < area.mixed.size(); ++c) {
      if (area.mixed[c] >= 'A' && area.mixed[c] <= 'Z')
        area.mixed[c] = static_cast<char>(area.mixed[c] + 32);
    }
    // A skewed board: the weight falls off with the rank, so a few areas
    // export in nearly every run and with large counts, the tail seldom.
    const double weight = 1.0 / std::pow(static_cast<double>(i + 1), 0.9);
    const double chance = std::min(0.9, 0.02 + 1.5 * weight);
    area.chance = static_cast<std::uint32_t>(chance * 65536.0);
    area.countSpan = 2 * static_cast<std::uint32_t>(1.0 + 40.0 * weight) + 1;
    areas.push_back(std::move(area));
  }
  return areas;
}

void datedLine(Output& out, const CivilDate& date, int minute, std::string_view what) {
  out.twoDigits(date.month);
  out.text("-");
  out.twoDigits(date.day);
  out.text("-");
  out.twoDigits(date.year % 100);
  out.text(" ");
  out.twoDigits(minute / 60);
  out.text(":");
  out.twoDigits(minute % 60);
  out.text(what);
}

// Blanks before, between and after the words, from one to three.
void blanks(Output& out, Random& random, std::uint32_t least) {
  for (std::uint32_t n = least + random.below(3); n > 0; --n) out.text(" ");
}

// A string in lower case, upper case, or mixed case letter by letter.
void cased(Output& out, Random& random, std::string_view text) {
  const std::uint32_t form = random.below(3);
  std::string shaped(text);
  for (std::size_t i = 0; i < shaped.size(); ++i) {
    char& c = shaped[i];
    const bool upper = form == 0 || (form == 2 && random.below(2) == 0);
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  out.text(shaped);
}

// An export line that departs from the common shape by one or more of:
// leading blanks, doubled blanks between the words, trailing blanks, and
// the words and the name in another case.
void variedExportLine(Output& out, Random& random, std::uint32_t count, const std::string& name) {
  const std::uint32_t ways = 1 + random.below(15);  // a set of the four, never empty
  const bool lead = (ways & 1) != 0;
  const bool doubled = (ways & 2) != 0;
  const bool trailing = (ways & 4) != 0;
  const bool recased = (ways & 8) != 0;
  if (lead) blanks(out, random, 1);
  auto word = [&](std::string_view text) {
    if (recased) {
      cased(out, random, text);
    } else {
      out.text(text);
    }
  };
  auto gap = [&] { blanks(out, random, doubled ? 2 : 1); };
  word("Messages");
  gap();
  word("exported");
  out.text(" :");
  gap();
  out.number(count);
  gap();
  word("in");
  gap();
  word(name);
  if (trailing) blanks(out, random, 1);
  out.endLine();
}

// Lines about imported or other exported messages, which count for
// nothing.
void otherMessageLine(Output& out, Random& random, const std::string& name) {
  switch (random.below(3)) {
    case 0:
      cased(out, random, "Messages imported : ");
      out.number(random.below(40));
      out.text(" in ");
      out.text(name);
      break;
    case 1:
      out.text("  Exported ");
      out.number(random.below(40));
      out.text(" messages to 1:234/5");
      break;
    default:
      out.text("  Imported ");
      out.number(random.below(40));
      out.text(" messages from 1:234/5 into ");
      out.text(name);
      break;
  }
  out.endLine();
}

// One mail run of the short shape: a few lines of about 35 bytes each,
// the export lines among them in the mail program's spelling or in mixed
// case and spacing.
void shortRun(Output& out, Random& random, const std::vector<Area>& areas, std::uint64_t& messages,
              std::uint64_t& exportLines) {
  out.text("Connect 1:234/");
  out.number(1 + random.below(99));
  out.text(" ok, 33600 bps");
  out.endLine();
  for (std::uint32_t n = 1 + random.below(2); n > 0; --n) {
    out.text("Received ");
    out.number(10000000 + random.below(89999999));
    out.text(".pkt, ");
    out.number(1 + random.below(40));
    out.text(" kB from 1:234/5");
    out.endLine();
  }
  out.text("Tossing ");
  out.number(random.below(300));
  out.text(" msgs from inbound");
  out.endLine();
  for (const Area& area : areas) {
    if (!random.chance(area.chance)) continue;
    const std::uint32_t count = random.below(area.countSpan);
    const std::string& name = random.below(8) == 0 ? area.mixed : area.upper;
    switch (random.below(8)) {
      case 0:
        out.text("Messages imported : ");
        out.number(random.below(40));
        out.text(" in ");
        out.text(name);
        out.endLine();
        break;
      case 1:
        out.text("Netmail exported : ");
        out.number(random.below(9));
        out.endLine();
        break;
      default:
        break;
    }
    if (random.below(4) == 0) {
      variedExportLine(out, random, count, name);
    } else {
      const std::uint32_t spelling = random.below(8);
      out.text(spelling == 0   ? "Messages Exported : "
               : spelling == 1 ? "MESSAGES EXPORTED : "
                               : "Messages exported : ");
      out.number(count);
      out.text(spelling == 1 ? " IN " : " in ");
      out.text(name);
      out.endLine();
    }
    messages += count;
    ++exportLines;
  }
}

}  // namespace

bool writeLog(const LogOptions& options, int fd, LogSummary& summary) {
  summary = LogSummary{};
  Output out(fd);
  Random random(options.seed * 0x2545F4914F6CDD1DULL + 1);
  const std::vector<Area> areas = boardAreas(options.areas < 1 ? 1 : options.areas);
  const int span = options.spanDays < 1 ? 1 : options.spanDays;
  std::int64_t lastDay = daysFromCivil(options.end);
  if (options.olderThan > 0) lastDay -= options.olderThan - 1;
  const std::int64_t firstDay = lastDay - (span - 1);
  const double size = static_cast<double>(options.size == 0 ? 1 : options.size);

  std::uint64_t messages = 0;
  std::uint64_t exportLines = 0;
  std::uint64_t datedLines = 0;
  do {
    // The run's day and time follow from its position in the log, so that
    // the dates cover the span evenly and end on the last day.
    const double place = static_cast<double>(out.bytes()) / size * span;
    const double dayPlace = std::floor(place);
    const int dayIndex = dayPlace >= span ? span - 1 : static_cast<int>(dayPlace);
    int minute = static_cast<int>((place - dayPlace) * 1440.0);
    if (dayPlace >= span || minute > 1435) minute = 1435;
    const CivilDate date = civilFromDays(firstDay + dayIndex);
    if (datedLines == 0) summary.first = date;
    summary.last = date;

    if (options.shortShape) {
      datedLine(out, date, minute, " Mail run started");
      out.endLine();
      shortRun(out, random, areas, messages, exportLines);
      datedLine(out, date, minute + 1 + static_cast<int>(random.below(4)), " Mail run done");
      if (!out.endLine()) return false;
      datedLines += 2;
      continue;
    }
    datedLine(out, date, minute, " Mail run started");
    out.endLine();
    out.text("  Polling hub 1:234/5 ... connected at 14400, session complete");
    out.endLine();
    out.text("  Received ");
    out.number(1 + random.below(4));
    out.text(" bundles, ");
    out.number(2 + random.below(60));
    out.text(" kB");
    out.endLine();
    out.text("  Tossing inbound packets: ");
    out.number(random.below(300));
    out.text(" messages");
    out.endLine();
    for (const Area& area : areas) {
      if (!random.chance(area.chance)) continue;
      const std::uint32_t count = random.below(area.countSpan);
      const bool mixedName = random.chance(10000);
      const std::string& name = mixedName ? area.mixed : area.upper;
      out.text("  Scanning ");
      out.text(name);
      out.endLine();
      if (options.variedShape && random.below(4) == 0) {
        variedExportLine(out, random, count, name);
      } else {
        // Most lines as the mail program writes them, some in other cases.
        const std::uint32_t spelling = random.below(16);
        out.text(spelling == 0   ? "Messages Exported : "
                 : spelling == 1 ? "MESSAGES EXPORTED : "
                                 : "Messages exported : ");
        out.number(count);
        out.text(spelling == 1 ? " IN " : " in ");
        out.text(name);
        out.endLine();
      }
      if (options.variedShape && random.below(4) == 0) otherMessageLine(out, random, name);
      if (count > 0 && random.chance(40000)) {
        out.text("  Packing ");
        out.number(count);
        out.text(" messages for 1:234/5");
        out.endLine();
      }
      if (random.chance(20000)) {
        out.text("  Updating message base pointers");
        out.endLine();
      }
      messages += count;
      ++exportLines;
    }
    out.text("  Outbound queue: ");
    out.number(random.below(5));
    out.text(" bundles, ");
    out.number(random.below(90));
    out.text(" kB");
    out.endLine();
    datedLine(out, date, minute + 1 + static_cast<int>(random.below(4)), " Mail run complete");
    if (!out.endLine()) return false;
    datedLines += 2;
  } while (out.bytes() < options.size);
  if (!out.flush()) return false;

  summary.bytes = out.bytes();
  summary.lines = out.lines();
  summary.datedLines = datedLines;
  summary.exportLines = exportLines;
  summary.messages = messages;
  return true;
}

}  // namespace quorvex::bench
