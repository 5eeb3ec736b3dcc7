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
#include <utility>
#include <vector>

namespace quorvex::bench {

// Builds a log run by run: writeLog writes native logs of a given size itself and passes other
// formats, or a fixed number of runs, to writeTossingLog. Both routes draw from one boardAreas
// table, place each run's date by its progress through the log, and send the text through an
// Output that counts while it buffers. The order of the random draws shapes the result, so a draw
// added, dropped or moved changes what follows it for the same seed. Dates are handled as day
// counts from 1970-01-01, which makes spans plain integer arithmetic.
std::int64_t daysFromCivil(const CivilDate& date) {
  // Eras of 400 years; March is the first month of the computing year so
  // that the leap day falls at the end.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // Division rounds toward zero, so a negative year is moved down first: y = -1 gives -400 / 400 =
  // -1 and leaves year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // March becomes 0 and February 11.
  const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  // The fraction gives the days before the month, with the 31 and 30 day months falling out of the
  // rounding: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 = 61.
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01
  // the era is 4 and dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil; parseDate relies on the two agreeing for real dates.
CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  // Rounds down for days before the first era, as daysFromCivil does for years.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the era's final day:
  // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Undoes the month formula: day 30 gives 152 / 153 = 0, still March, and day 31 gives 157 / 153
  // = 1, the first of April.
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February close the computing year that began the March before, so they belong to
  // the next calendar year.
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// The date in the process's time zone; tm counts years from 1900 and months from 0.
CivilDate localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

// The caller must have checked that from + count lies within the text. On a failure value may hold
// the digits read so far.
bool readDigits(std::string_view text, std::size_t from, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// Tells the forms apart by length and the places of the dashes. The caller's date is set on
// success and left as it was on failure.
bool parseDate(const std::string& text, CivilDate& date) {
  const std::string_view t(text);
  CivilDate parsed;
  bool ok = false;
  // The length is tested first, which keeps the fixed indexes inside the text.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {  // YYYY-MM-DD
    ok = readDigits(t, 0, 4, parsed.year) && readDigits(t, 5, 2, parsed.month) &&
         readDigits(t, 8, 2, parsed.day);
  } else if ((t.size() == 8 || t.size() == 10) && t[2] == '-' && t[5] == '-') {
    // The year is whatever follows the second dash: two digits in a text of 8 characters, four in
    // one of 10.
    ok = readDigits(t, 0, 2, parsed.month) && readDigits(t, 3, 2, parsed.day) &&
         readDigits(t, 6, t.size() - 6, parsed.year);
    // Two digits mean this century: 12-30-26 is in 2026.
    if (t.size() == 8) parsed.year += 2000;
  }
  // The month has to be in range before the day count is computed from it; a day that is too high
  // is left to the round trip.
  if (!ok || parsed.month < 1 || parsed.month > 12 || parsed.day < 1) return false;
  // A real date survives the round trip through its day count unchanged.
  const CivilDate back = civilFromDays(daysFromCivil(parsed));
  // 02-30-2027 comes back as March 2 and is refused. The year needs no test, because a two-digit
  // day that overruns its month lands in another month.
  if (back.day != parsed.day || back.month != parsed.month) return false;
  date = parsed;
  return true;
}

// The index is the area's rank, from 0, and each index has its own name. Past the 40 known names
// the stems take turns and the number grows after every eighth: 40 is LOCAL1, 47 is TEST1, 48 is
// LOCAL2.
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
  // The seed is the whole state, so equal seeds give equal sequences.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state advances by a fixed step and a copy of it is mixed, with unsigned arithmetic
  // wrapping by design of the algorithm.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  std::uint32_t below(std::uint32_t bound) {
    // Scales the upper 32 bits by the bound instead of dividing: for a bound of 8, upper bits of
    // 0x80000000 give 4. The product fits in 64 bits, and a bound of 0 gives 0.
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
  }
  // True with the given chance in 65536.
  bool chance(std::uint32_t outOf65536) { return (next() & 0xFFFF) < outOf65536; }

 private:
  std::uint64_t state_;
};

// Collects the log in memory and writes it to a descriptor that it does not own. The destructor
// writes nothing, so a caller has to end with flush or lose the last part.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(capacity); }
  ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view t) { buffer_.insert(buffer_.end(), t.begin(), t.end()); }
  // Finds the digits from the last to the first, then copies them out in reverse.
  void number(std::uint64_t value) {
    // Enough for the largest 64-bit value, which has 20 digits.
    char digits[20];
    int count = 0;
    // The test comes after the body so that 0 still writes one digit.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) buffer_.push_back(digits[--count]);
  }
  // Keeps the last two digits and pads with a zero: 7 gives 07 and 123 gives 23. The value must
  // not be negative.
  void twoDigits(int value) {
    buffer_.push_back(static_cast<char>('0' + value / 10 % 10));
    buffer_.push_back(static_cast<char>('0' + value % 10));
  }
  // Ends the line; returns false when a write failed.
  bool endLine() {
    // Lines end in CR LF, and both bytes count toward the size.
    buffer_.push_back('\r');
    buffer_.push_back('\n');
    ++lines_;
    // Writing out 4096 bytes early leaves room for the next line without growing the buffer; a
    // longer line still fits, since the vector grows. Data is handed on at line ends, not in the
    // middle of one.
    if (buffer_.size() >= capacity - 4096) return flush();
    return true;
  }
  // On success the buffer is empty afterwards. On failure it keeps its contents and written_ is
  // not advanced.
  bool flush() {
    const char* at = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      const ssize_t wrote = ::write(fd_, at, left);
      if (wrote < 0) {
        // A signal that arrived before anything was written is no error; the same bytes are tried
        // again.
        if (errno == EINTR) continue;
        failed_ = true;
        return false;
      }
      // write may take a part of the data, so the loop goes on from where it stopped.
      at += wrote;
      left -= static_cast<std::size_t>(wrote);
    }
    written_ += buffer_.size();
    buffer_.clear();
    return true;
  }
  // Includes what is still in the buffer, so the dates and the stopping point derived from it do
  // not depend on when the buffer was last written out.
  std::uint64_t bytes() const { return written_ + buffer_.size(); }
  std::uint64_t lines() const { return lines_; }
  // A write failed (errno holds the reason).
  bool failed() const { return failed_; }

 private:
  // The size reserved at the start; endLine flushes shortly before it is reached.
  static constexpr std::size_t capacity = 1u << 20;
  int fd_;
  std::vector<char> buffer_;
  // Bytes of completed flushes; bytes() adds those still waiting.
  std::uint64_t written_ = 0;
  std::uint64_t lines_ = 0;
  // Stays set once a write has failed, so a caller may drop the results of endLine and ask once
  // per run.
  bool failed_ = false;
};

// One message area with its two spellings and its activity, fixed for the whole log by boardAreas.
struct Area {
  std::string upper;
  std::string mixed;            // "General": first letter upper, the rest lower
  std::uint32_t chance = 0;     // of exporting in a run, in 65536
  std::uint32_t countSpan = 1;  // counts are 0 to countSpan - 1
};

// Builds the table that each run goes through in order; the index is the rank that sets how busy
// an area is.
std::vector<Area> boardAreas(int count) {
  std::vector<Area> areas;
  areas.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Area area;
    area.upper = areaName(i);
    area.mixed = area.upper;
    // Starts at the second letter to keep the first one upper. Digits and underscores pass
    // through: C_ECHO becomes C_echo.
    for (std::size_t c = 1; c < area.mixed.size(); ++c) {
      if (area.mixed[c] >= 'A' && area.mixed[c] <= 'Z')
        area.mixed[c] = static_cast<char>(area.mixed[c] + 32);
    }
    // A skewed board: the weight falls off with the rank, so a few areas
    // export in nearly every run and with large counts, the tail seldom.
    const double weight = 1.0 / std::pow(static_cast<double>(i + 1), 0.9);
    // The first area has weight 1 and is held to 0.9, so even it skips some runs; the tenth has a
    // weight of about 0.126 and a chance of about 0.21. The 0.02 keeps the far tail from falling
    // silent.
    const double chance = std::min(0.9, 0.02 + 1.5 * weight);
    area.chance = static_cast<std::uint32_t>(chance * 65536.0);
    // An odd span puts the average count at its middle: the first area gets 2 * 41 + 1 = 83, so 0
    // to 82, the tenth 13, and the thousandth 3.
    area.countSpan = 2 * static_cast<std::uint32_t>(1.0 + 40.0 * weight) + 1;
    areas.push_back(std::move(area));
  }
  return areas;
}

// Writes the date as MM-DD-YY and the time as HH:MM, and leaves the line open for the caller to
// end. The text in what brings its own leading blank, and minute must stay below 1440 to give a
// valid hour.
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
  // The least number is added to a draw of 0 to 2, so a least of 2 gives two to four blanks.
  for (std::uint32_t n = least + random.below(3); n > 0; --n) out.text(" ");
}

// A string in lower case, upper case, or mixed case letter by letter.
void cased(Output& out, Random& random, std::string_view text) {
  // 0 is upper, 1 lower and 2 mixed. The mixed form takes one more draw for each character, so the
  // number of draws depends on the form.
  const std::uint32_t form = random.below(3);
  std::string shaped(text);
  for (std::size_t i = 0; i < shaped.size(); ++i) {
    char& c = shaped[i];
    const bool upper = form == 0 || (form == 2 && random.below(2) == 0);
    // The tests for letters leave blanks, colons and digits as they are.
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
  // Each bit switches one departure on: 10 is 8 + 2, so the gaps are widened and the words
  // recased, with no blanks added at either end.
  const bool lead = (ways & 1) != 0;
  const bool doubled = (ways & 2) != 0;
  const bool trailing = (ways & 4) != 0;
  const bool recased = (ways & 8) != 0;
  if (lead) blanks(out, random, 1);
  // Each word draws its own case, so one line can mix an upper case word with a lower case one.
  auto word = [&](std::string_view text) {
    if (recased) {
      cased(out, random, text);
    } else {
      out.text(text);
    }
  };
  // One to three blanks normally, two to four when doubled.
  auto gap = [&] { blanks(out, random, doubled ? 2 : 1); };
  word("Messages");
  gap();
  word("exported");
  // The colon is written apart from the words, with one fixed blank before it in each variation.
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
  // The wording stays close to that of an export line, which gives a reader of the log something
  // to tell apart. The caller adds none of these numbers to its totals.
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
  // The dated lines around the run come from writeLog; this part carries no date, and the totals
  // are added to the caller's counters.
  out.text("Connect 1:234/");
  out.number(1 + random.below(99));
  out.text(" ok, 33600 bps");
  out.endLine();
  for (std::uint32_t n = 1 + random.below(2); n > 0; --n) {
    out.text("Received ");
    // The sum lies between 10000000 and 99999998, so the packet name has eight digits without
    // padding.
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
    // Each area takes this draw in each run, whether it exports or not.
    if (!random.chance(area.chance)) continue;
    const std::uint32_t count = random.below(area.countSpan);
    // One name in eight is in mixed case, and the same spelling serves all the area's lines in
    // this run.
    const std::string& name = random.below(8) == 0 ? area.mixed : area.upper;
    // Two cases in eight put an uncounted line before the export line.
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
      // One line in eight has capitals at both words and one is all upper case; the test of
      // spelling 1 below gives the latter its matching IN.
      const std::uint32_t spelling = random.below(8);
      out.text(spelling == 0   ? "Messages Exported : "
               : spelling == 1 ? "MESSAGES EXPORTED : "
                               : "Messages exported : ");
      out.number(count);
      out.text(spelling == 1 ? " IN " : " in ");
      out.text(name);
      out.endLine();
    }
    // A count of 0 is written as well: it adds an export line but no messages.
    messages += count;
    ++exportLines;
  }
}

// One mail run of a tossing board: the areas that got mail, with the
// messages imported, the duplicates and the messages exported. The counts
// are drawn by themselves, so that every format writes the same run.
struct AreaMail {
  // The index into the area table, from which the format writers take the name.
  int area = 0;
  std::uint32_t imported = 0;
  std::uint32_t duplicates = 0;
  std::uint32_t exported = 0;
};

// The contents of one run, independent of format. The totals are the sums over areas, so summary
// lines in a log agree with its detail lines.
struct MailRun {
  CivilDate date;
  int minute = 0;  // of the day, when the run starts
  std::vector<AreaMail> areas;
  std::uint32_t totalImported = 0;
  std::uint32_t totalDuplicates = 0;
  std::uint32_t totalExported = 0;
};

// Refills run in place, so its vector keeps its memory from one run to the next. The date and the
// minute are the caller's to set.
void drawMail(Random& random, const std::vector<Area>& areas, MailRun& run) {
  run.areas.clear();
  run.totalImported = run.totalDuplicates = run.totalExported = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    if (!random.chance(area.chance)) continue;
    AreaMail mail;
    mail.area = static_cast<int>(i);
    // Twice the export span, so an area takes in about twice what it sends: 0 to 165 for the first
    // area against 0 to 82 exported.
    mail.imported = random.below(2 * area.countSpan);
    // One area in four has duplicates, from one to three. The second draw is made for those areas
    // alone.
    mail.duplicates = random.below(4) == 0 ? 1 + random.below(3) : 0;
    mail.exported = random.below(area.countSpan);
    // An entry therefore has at least one count above zero, though each single one may be 0; the
    // writers test the count they print.
    if (mail.imported + mail.duplicates + mail.exported == 0) continue;
    run.totalImported += mail.imported;
    run.totalDuplicates += mail.duplicates;
    run.totalExported += mail.exported;
    run.areas.push_back(mail);
  }
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Thursday because day 0, 1970-01-01, was one; a day count modulo 7 is then the index.
constexpr std::array<std::string_view, 7> weekdayNames = {"Thu", "Fri", "Sat", "Sun",
                                                          "Mon", "Tue", "Wed"};

// A run's lines take their times from its start, a second apiece at most,
// and never pass the end of its day.
class RunClock {
 public:
  // Holds seconds since midnight, so hours, minutes and seconds are divisions of a single number.
  explicit RunClock(int minute) : second_(minute * 60) {}
  void tick() {
    // 86399 is 23:59:59; the clock stands still there, so the date written at the start of a run
    // stays right to its end.
    if (second_ < 86399) ++second_;
  }
  int hour() const { return second_ / 3600; }
  // Second 5025 is minute 83 of the day, which leaves 23 after the full hour: 01:23:45.
  int minute() const { return second_ / 60 % 60; }
  int second() const { return second_ % 60; }
  int ofDay() const { return second_; }

 private:
  int second_;
};

void timeOfDay(Output& out, const RunClock& clock) {
  out.twoDigits(clock.hour());
  out.text(":");
  out.twoDigits(clock.minute());
  out.text(":");
  out.twoDigits(clock.second());
}

// The width is a minimum: 42 in a width of 5 gets three blanks before it, 7 in a width of 3 with
// zeros becomes 007, and a wider number is written whole.
void padded(Output& out, std::uint64_t value, int width, char pad = ' ') {
  int digits = 1;
  for (std::uint64_t rest = value; rest >= 10; rest /= 10) ++digits;
  for (int n = width - digits; n > 0; --n) out.text(std::string_view(&pad, 1));
  out.number(value);
}

void nativeRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
               LogSummary& summary) {
  datedLine(out, run.date, run.minute, " Mail run started");
  out.endLine();
  out.text("  Tossing inbound packets: ");
  out.number(run.totalImported);
  out.text(" messages");
  out.endLine();
  for (const AreaMail& mail : run.areas) {
    // Here an area without exports leaves no line, while the native lines of writeLog itself
    // include counts of 0.
    if (mail.exported == 0) continue;
    out.text("  Scanning ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.endLine();
    out.text("Messages exported : ");
    out.number(mail.exported);
    out.text(" in ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.endLine();
    ++summary.exportLines;
  }
  // The closing line comes one to four minutes after the start and is held at 1439, which is
  // 23:59, because it repeats the same date.
  datedLine(out, run.date, std::min(run.minute + 1 + static_cast<int>(random.below(4)), 1439),
            " Mail run complete");
  out.endLine();
  summary.datedLines += 2;
}

void hptRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
            LogSummary& summary) {
  // The lines after the header carry a time but no date, so the header alone dates the whole run.
  RunClock clock(run.minute);
  // Opens a line with its key letter and the time; the caller adds the text and ends it.
  auto line = [&](char key) {
    out.text(std::string_view(&key, 1));
    out.text(" ");
    timeOfDay(out, clock);
    out.text("  ");
  };
  out.text("----------  ");
  // The second modulo keeps the index from 0 to 6 for days before 1970 too. For 2027-01-03 the day
  // count is 20821, which leaves 3: Sunday.
  out.text(weekdayNames[static_cast<std::size_t>((daysFromCivil(run.date) % 7 + 7) % 7)]);
  out.text(" ");
  out.twoDigits(run.date.day);
  out.text(" ");
  out.text(monthNames[static_cast<std::size_t>(run.date.month - 1)]);
  out.text(" ");
  out.number(static_cast<std::uint64_t>(run.date.year));
  out.text(", hpt/lnx 1.9 2024-03-02");
  out.endLine();
  ++summary.datedLines;
  line('1');
  out.text("Start tossing...");
  out.endLine();
  for (std::uint32_t n = 1 + random.below(3); n > 0; --n) {
    line('7');
    out.text("pkt: /fido/inbound/");
    // The draw can have fewer than eight digits, so zeros fill the name.
    padded(out, random.below(99999999), 8, '0');
    out.text(".pkt [2:5020/");
    out.number(1 + random.below(99));
    out.text("]");
    out.endLine();
  }
  clock.tick();
  line('4');
  out.text("Statistics:");
  out.endLine();
  line('4');
  out.text("     arc: ");
  padded(out, random.below(4), 5);
  out.text("   netMail: ");
  padded(out, random.below(3), 4);
  out.text("   echoMail: ");
  padded(out, run.totalImported, 5);
  out.text("         CC: ");
  padded(out, 0, 5);
  out.endLine();
  line('4');
  out.text("   pkt's: ");
  padded(out, 1 + random.below(4), 5);
  out.text("      dupe: ");
  padded(out, run.totalDuplicates, 4);
  out.text("   passthru: ");
  padded(out, 0, 5);
  out.text("   exported: ");
  padded(out, run.totalExported, 5);
  out.endLine();
  line('4');
  out.text("Areas summary:");
  out.endLine();
  // The line on duplicates is left out when there are none, instead of showing 0.
  if (run.totalDuplicates > 0) {
    line('4');
    out.text("dupe area DUPES - ");
    out.number(run.totalDuplicates);
    out.text(" msgs");
    out.endLine();
  }
  for (const AreaMail& mail : run.areas) {
    if (mail.imported == 0) continue;
    line('4');
    // The tossed areas use the same wording as the exported ones further down. The key letter and
    // the section tell them apart, and these are not added to exportLines.
    out.text("echo area ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.text(" - ");
    out.number(mail.imported);
    out.text(" msgs");
    out.endLine();
  }
  line('1');
  out.text("End tossing");
  out.endLine();
  clock.tick();
  line('1');
  out.text("Start scanning...");
  out.endLine();
  // Counts the areas listed here, so that the statistics below give the same number.
  int scanned = 0;
  for (const AreaMail& mail : run.areas) {
    if (mail.exported == 0) continue;
    line('4');
    out.text("Scanning area: ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.endLine();
    ++scanned;
  }
  clock.tick();
  line('D');
  out.text("Statistics");
  out.endLine();
  line('D');
  out.text("    areas: ");
  padded(out, static_cast<std::uint64_t>(scanned), 4);
  out.text("   msgs: ");
  padded(out, run.totalExported, 6);
  out.endLine();
  line('D');
  out.text("    exported: ");
  padded(out, run.totalExported, 4);
  out.endLine();
  line('E');
  out.text("Areas summary:");
  out.endLine();
  // This second summary holds the exports, one line per area, and these are the lines that
  // exportLines counts.
  for (const AreaMail& mail : run.areas) {
    if (mail.exported == 0) continue;
    line('E');
    out.text("echo area ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.text(" - ");
    out.number(mail.exported);
    out.text(" msgs");
    out.endLine();
    ++summary.exportLines;
  }
  // hpt closes its log with an empty line.
  out.endLine();
}

void sbbsechoRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
                 LogSummary& summary) {
  RunClock clock(run.minute);
  // Each line starts with the full date and time, yet the run adds one to datedLines, for its
  // opening line.
  auto line = [&] {
    out.number(static_cast<std::uint64_t>(run.date.year));
    out.text("-");
    out.twoDigits(run.date.month);
    out.text("-");
    out.twoDigits(run.date.day);
    out.text(" ");
    timeOfDay(out, clock);
    out.text(" ");
  };
  auto areaLine = [&](std::string_view word, std::uint32_t count, const Area& area,
                      std::string_view arrow) {
    line();
    out.text(word);
    padded(out, count, 5);
    out.text(" msgs ");
    // The internal code is the lower case name behind a prefix, while the arrow is followed by the
    // upper case tag.
    const std::string code = "fido_" + lowerCase(area.upper);
    // Aligns the code to the right in 32 columns: fido_general has 12 characters and gets 20
    // blanks. A longer code gets none.
    for (int n = 32 - static_cast<int>(code.size()); n > 0; --n) out.text(" ");
    out.text(code);
    out.text(arrow);
    out.text(area.upper);
    out.endLine();
  };
  line();
  out.text("SBBSecho 3.20-Linux (PID 4242) started");
  out.endLine();
  ++summary.datedLines;
  for (const AreaMail& mail : run.areas) {
    // About half of the areas with duplicates get this line. The draw is skipped for an area
    // without any, so the number of draws follows the run's contents.
    if (mail.duplicates == 0 || random.below(2) == 0) continue;
    line();
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.text(" Duplicate message from Joe User (1:123/456) to All, subject: Re: weekly");
    out.endLine();
  }
  clock.tick();
  for (const AreaMail& mail : run.areas) {
    if (mail.imported == 0) continue;
    areaLine("Imported: ", mail.imported, areas[static_cast<std::size_t>(mail.area)], " <- ");
  }
  for (const AreaMail& mail : run.areas) {
    if (mail.duplicates == 0) continue;
    line();
    out.text("Duplicate: ");
    padded(out, mail.duplicates, 4);
    out.text(" detected in ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.endLine();
  }
  line();
  out.text("Imported: ");
  padded(out, run.totalImported, 5);
  out.text(" msgs total");
  out.endLine();
  clock.tick();
  for (const AreaMail& mail : run.areas) {
    if (mail.exported == 0) continue;
    // Differs from the import lines by the first word and the direction of the arrow. The total
    // further down starts with the same word but names no area, and is not counted.
    areaLine("Exported: ", mail.exported, areas[static_cast<std::size_t>(mail.area)], " -> ");
    ++summary.exportLines;
  }
  line();
  out.text("Exported: ");
  padded(out, run.totalExported, 5);
  out.text(" msgs total");
  out.endLine();
  line();
  out.text("SBBSecho (PID 4242) exiting with error level 0, EchoMail(");
  out.number(run.totalImported);
  out.text(" imported, ");
  out.number(run.totalExported);
  out.text(" exported)");
  out.endLine();
}

void squishRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
               LogSummary& summary) {
  RunClock clock(run.minute);
  // The prefix has the day and month but no year; the two digits of the year stand on the packet
  // lines.
  auto line = [&](char level) {
    out.text(std::string_view(&level, 1));
    out.text(" ");
    out.twoDigits(run.date.day);
    out.text(" ");
    out.text(monthNames[static_cast<std::size_t>(run.date.month - 1)]);
    out.text(" ");
    timeOfDay(out, clock);
    out.text(" SQSH ");
  };
  // Serves the toss and the scan alike; the arguments decide which fields appear. For GENERAL with
  // a toss of 0 and 5 sent it ends in (Toss=0000  Sent=0005).
  auto areaLine = [&](const Area& area, std::uint32_t toss, std::uint32_t sent,
                      std::uint32_t dupes) {
    line(':');
    out.text("   ");
    out.text(area.upper);
    for (int n = 14 - static_cast<int>(area.upper.size()); n > 0; --n) out.text(" ");
    out.text(" (Toss=");
    padded(out, toss, 4, '0');
    // Duplicates bring the Sent field with them even when it is 0, so Dupe does not directly
    // follow Toss.
    if (sent > 0 || dupes > 0) {
      out.text("  Sent=");
      padded(out, sent, 4, '0');
    }
    if (dupes > 0) {
      out.text("  Dupe=");
      padded(out, dupes, 4, '0');
    }
    out.text(")");
    out.endLine();
  };
  line('+');
  out.text("Begin, Squish/Linux v1.12.0 BETA (mem=512K - main=0x8048000)");
  out.endLine();
  ++summary.datedLines;
  line('#');
  out.text("Tossing msgs from /fido/inbound (secure)");
  out.endLine();
  // The toss is reported per packet: each area's mail split over the
  // packets, so that the lines of an area add up.
  const std::uint32_t packets = 1 + random.below(2);
  for (std::uint32_t packet = 0; packet < packets; ++packet) {
    line('*');
    out.text(" ");
    padded(out, random.below(99999999), 8, '0');
    out.text(".pkt, ");
    out.twoDigits(run.date.month);
    out.text("/");
    out.twoDigits(run.date.day);
    out.text("/");
    out.twoDigits(run.date.year % 100);
    out.text(", ");
    timeOfDay(out, clock);
    out.text(", by fe 1.09");
    out.endLine();
    for (const AreaMail& mail : run.areas) {
      const bool last = packet + 1 == packets;
      // Each packet but the last takes half, rounded down, and the last takes the remainder. Of 7
      // messages in two packets the first has 3 and the last 7 - 3 = 4; with one packet nothing is
      // subtracted and it has all 7.
      const std::uint32_t toss =
          last ? mail.imported - mail.imported / 2 * (packets - 1) : mail.imported / 2;
      const std::uint32_t dupes =
          last ? mail.duplicates - mail.duplicates / 2 * (packets - 1) : mail.duplicates / 2;
      // A count of 1 gives the first of two packets 0, and an area with nothing in this packet is
      // left out.
      if (toss == 0 && dupes == 0) continue;
      // The tossed number is passed as sent too, so Sent also appears on lines that report no
      // export.
      areaLine(areas[static_cast<std::size_t>(mail.area)], toss, toss, dupes);
    }
  }
  clock.tick();
  line('#');
  out.text("Scanning messages");
  out.endLine();
  for (const AreaMail& mail : run.areas) {
    if (mail.exported == 0) continue;
    // An export shows as a toss of 0 with something sent; these are the lines counted.
    areaLine(areas[static_cast<std::size_t>(mail.area)], 0, mail.exported, 0);
    ++summary.exportLines;
  }
  line(':');
  out.text("  Packed=");
  out.number(random.below(4));
  out.text("  NotSent=0");
  out.endLine();
  line('+');
  out.text("End.  Toss=");
  out.number(run.totalImported);
  out.text(" (19/s), sent=");
  // The sum of the Sent fields above: the toss lines add up to the imports and the scan lines to
  // the exports.
  out.number(run.totalExported + run.totalImported);
  out.text(" (37/s), mem=420K");
  out.endLine();
}

void crashmailRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
                  LogSummary& summary) {
  RunClock clock(run.minute);
  // The category character and a date with the month as a word open each line.
  auto line = [&](char category) {
    out.text(std::string_view(&category, 1));
    out.text(" ");
    out.twoDigits(run.date.day);
    out.text("-");
    out.text(monthNames[static_cast<std::size_t>(run.date.month - 1)]);
    out.text("-");
    out.twoDigits(run.date.year % 100);
    out.text(" ");
    timeOfDay(out, clock);
    out.text(" ");
  };
  line('-');
  out.text("CrashMail II 1.7 started successfully!");
  out.endLine();
  ++summary.datedLines;
  line('^');
  out.text("Tossing files in /fido/inbound...");
  out.endLine();
  for (const AreaMail& mail : run.areas) {
    // One line for each duplicate message; the area line below gives their number again.
    for (std::uint32_t n = 0; n < mail.duplicates; ++n) {
      line('!');
      out.text("Duplicate message in ");
      out.text(areas[static_cast<std::size_t>(mail.area)].upper);
      out.endLine();
    }
  }
  for (const AreaMail& mail : run.areas) {
    // An area that received nothing but duplicates is still listed, with 0 messages.
    if (mail.imported == 0 && mail.duplicates == 0) continue;
    line('=');
    out.text("Area ");
    out.text(areas[static_cast<std::size_t>(mail.area)].upper);
    out.text(" -- ");
    out.number(mail.imported);
    out.text(" messages");
    if (mail.duplicates > 0) {
      out.text(" (");
      out.number(mail.duplicates);
      out.text(" dupes)");
    }
    out.endLine();
  }
  // Duplicates were read but not written, so the two totals on this line differ by their number.
  const std::uint32_t read = run.totalImported + run.totalDuplicates;
  line('=');
  out.text("   Total ->     Read messages: ");
  padded(out, read, 6);
  out.text("     Written messages: ");
  padded(out, run.totalImported, 6);
  out.endLine();
  line('=');
  out.text("Imported -> Imported messages: ");
  padded(out, run.totalImported, 6);
  out.text("      Routed netmails: ");
  padded(out, 0, 6);
  out.endLine();
  line('=');
  out.text("     Bad ->      Bad messages: ");
  padded(out, 0, 6);
  out.text("   Duplicate messages: ");
  padded(out, run.totalDuplicates, 6);
  out.endLine();
  clock.tick();
  line('^');
  out.text("Scanning all areas for messages to export");
  out.endLine();
  // The numbers run on from area to area within a run and start anew at the next one.
  std::uint32_t number = 1 + random.below(9000);
  for (const AreaMail& mail : run.areas) {
    // This format logs each message on a line of its own, so an area with 5 exports adds 5 to
    // exportLines where the other formats add 1.
    for (std::uint32_t n = 0; n < mail.exported; ++n) {
      line('=');
      out.text("Exporting message #");
      out.number(number++);
      out.text(random.below(2) == 0 ? " from \"Sysop\" to \"All\" in "
                                    : " from \"Joe User\" to \"Sysop\" in ");
      out.text(areas[static_cast<std::size_t>(mail.area)].upper);
      out.endLine();
      ++summary.exportLines;
    }
  }
  line('=');
  // None, one and several have their own wording.
  if (run.totalExported == 0) {
    out.text("No messages exported");
  } else {
    out.number(run.totalExported);
    out.text(run.totalExported == 1 ? " message exported" : " messages exported");
  }
  out.endLine();
  line('-');
  out.text("CrashMail end");
  out.endLine();
}

void enigmaRun(Output& out, Random& random, const MailRun& run, const std::vector<Area>& areas,
               LogSummary& summary) {
  // The local time of the run's start, written in UTC as ENiGMA writes it.
  std::tm local{};
  // The time depends on the process's time zone, so the same options write other time stamps, and
  // perhaps another date, under another TZ.
  local.tm_year = run.date.year - 1900;
  local.tm_mon = run.date.month - 1;
  local.tm_mday = run.date.day;
  local.tm_hour = run.minute / 60;
  local.tm_min = run.minute % 60;
  // Leaves it to mktime to find out whether daylight saving time holds on that date.
  local.tm_isdst = -1;
  std::time_t moment = std::mktime(&local);
  int millisecond = static_cast<int>(random.below(1000));
  // Writes one JSON object on one line. The fields must be complete members, each with its comma
  // after it, because msg follows directly; neither argument is escaped here, so the message must
  // hold no quotes.
  auto line = [&](std::string_view fields, std::string_view message) {
    out.text("{\"name\":\"ENiGMA\xC2\xBD\",\"hostname\":\"bbs\",\"pid\":1234,\"level\":30,");
    out.text(fields);
    out.text("\"msg\":\"");
    out.text(message);
    out.text("\",\"time\":\"");
    std::tm utc{};
    gmtime_r(&moment, &utc);
    out.number(static_cast<std::uint64_t>(utc.tm_year) + 1900);
    out.text("-");
    out.twoDigits(utc.tm_mon + 1);
    out.text("-");
    out.twoDigits(utc.tm_mday);
    out.text("T");
    out.twoDigits(utc.tm_hour);
    out.text(":");
    out.twoDigits(utc.tm_min);
    out.text(":");
    out.twoDigits(utc.tm_sec);
    out.text(".");
    padded(out, static_cast<std::uint64_t>(millisecond), 3, '0');
    out.text("Z\",\"v\":0}");
    out.endLine();
    // A fixed step varies the fraction without a random draw.
    millisecond = (millisecond + 37) % 1000;
  };
  auto tagOf = [&](const AreaMail& mail) {
    return lowerCase(areas[static_cast<std::size_t>(mail.area)].upper);
  };
  line("\"module\":\"FTN BSO\",", "Performing scheduled message import/toss...");
  ++summary.datedLines;
  // The counts are gathered into one line for the whole packet, as an object with a member per
  // area.
  std::string fields = "\"packetPath\":\"/enigma/mail/inbound/0a1b2c3d.pkt\",\"areaSuccess\":{";
  bool first = true;
  for (const AreaMail& mail : run.areas) {
    if (mail.imported == 0) continue;
    // The comma goes before each member but the first, giving {"general":12,"sysop":3}; with no
    // area to list the braces stay empty.
    fields += (first ? "\"" : ",\"") + tagOf(mail) + "\":" + std::to_string(mail.imported);
    first = false;
  }
  fields += "},\"areaDuplicates\":{";
  // Set again because the second object starts without a comma too.
  first = true;
  for (const AreaMail& mail : run.areas) {
    if (mail.duplicates == 0) continue;
    fields += (first ? "\"" : ",\"") + tagOf(mail) + "\":" + std::to_string(mail.duplicates);
    first = false;
  }
  fields += "},\"areaFail\":{},\"skipCount\":0,";
  const std::string message = "Packet 0a1b2c3d.pkt imported with " +
                              std::to_string(run.totalImported) + " new message(s), " +
                              std::to_string(run.totalDuplicates) + " duplicate(s) skipped";
  line(fields, message);
  // The export starts a minute after the import. The line lambda holds moment by reference, so the
  // lines below show the new time.
  moment += 60;
  line("\"module\":\"FTN BSO\",", "Performing scheduled message scan/export...");
  for (const AreaMail& mail : run.areas) {
    if (mail.exported == 0) continue;
    const std::string exported = "\"areaTag\":\"" + tagOf(mail) +
                                 "\",\"messagesExported\":" + std::to_string(mail.exported) +
                                 ",\"newLastScanId\":" + std::to_string(5000 + random.below(999)) +
                                 ",";
    line(exported, "Export complete");
    ++summary.exportLines;
  }
}

// Writes the runs of a tossing board in the chosen format.
bool writeTossingLog(const LogOptions& options, Output& out, LogSummary& summary) {
  // What a run contains and how it is dressed up come from separate generators. The formats take
  // different numbers of decoration draws, and with a single generator that would shift the counts
  // of the runs that follow.
  Random counts(options.seed * 0x2545F4914F6CDD1DULL + 7);
  Random decoration(options.seed * 0x9E3779B97F4A7C15ULL + 3);
  const std::vector<Area> areas = boardAreas(options.areas < 1 ? 1 : options.areas);
  const int span = options.spanDays < 1 ? 1 : options.spanDays;
  std::int64_t lastDay = daysFromCivil(options.end);
  // A window of 30 days that ends on the end date opens 29 days before it, and the last run is put
  // there.
  if (options.olderThan > 0) lastDay -= options.olderThan - 1;
  const std::int64_t firstDay = lastDay - (span - 1);
  // A size of 0 counts as 1 so that the division below is defined.
  const double size = static_cast<double>(options.size == 0 ? 1 : options.size);
  MailRun run;
  for (int index = 0;; ++index) {
    // A number of runs takes the place of the size when it is given. Without one, the test of
    // index lets the first run through even for a size of 0.
    if (options.runs > 0 ? index >= options.runs : out.bytes() >= options.size && index > 0) break;
    // The place is in days from the start of the span, with the time of day as its fraction. Run 1
    // of 4 over 30 days is at 7.5: day index 7, minute 720, noon. By size, the share of bytes
    // written plays the part of the share of runs.
    const double place = options.runs > 0 ? static_cast<double>(index) / options.runs * span
                                          : static_cast<double>(out.bytes()) / size * span;
    const double dayPlace = std::floor(place);
    const int dayIndex = dayPlace >= span ? span - 1 : static_cast<int>(dayPlace);
    run.minute = static_cast<int>((place - dayPlace) * 1440.0);
    // Leaves ten minutes before midnight for the lines that follow the start of the run.
    if (dayPlace >= span || run.minute > 1430) run.minute = 1430;
    run.date = civilFromDays(firstDay + dayIndex);
    if (index == 0) summary.first = run.date;
    summary.last = run.date;
    // Called once a run and before the format is looked at, which keeps run n the same in each
    // format for a given seed and number of areas.
    drawMail(counts, areas, run);
    // The summary's messages are the exported ones; imports and duplicates stay out.
    summary.messages += run.totalExported;
    switch (options.format) {
      case TosserFormat::native:
        nativeRun(out, decoration, run, areas, summary);
        break;
      case TosserFormat::hpt:
        hptRun(out, decoration, run, areas, summary);
        break;
      case TosserFormat::sbbsecho:
        sbbsechoRun(out, decoration, run, areas, summary);
        break;
      case TosserFormat::squish:
        squishRun(out, decoration, run, areas, summary);
        break;
      case TosserFormat::crashmail:
        crashmailRun(out, decoration, run, areas, summary);
        break;
      case TosserFormat::enigma:
        enigmaRun(out, decoration, run, areas, summary);
        break;
    }
    // The format writers drop the results of endLine, so a failed write is noticed here, after the
    // run in which it happened.
    if (out.failed()) return false;
  }
  // The last part of the log is still in the buffer, and this is the write that saves it.
  if (!out.flush()) return false;
  summary.bytes = out.bytes();
  summary.lines = out.lines();
  return true;
}

}  // namespace

// The name must match exactly, in lower case. An unknown one returns false and leaves format as it
// was.
bool tosserFormatNamed(const std::string& name, TosserFormat& format) {
  static constexpr std::array<std::pair<std::string_view, TosserFormat>, 6> names = {{
      {"native", TosserFormat::native},
      {"hpt", TosserFormat::hpt},
      {"sbbsecho", TosserFormat::sbbsecho},
      {"squish", TosserFormat::squish},
      {"crashmail", TosserFormat::crashmail},
      {"enigma", TosserFormat::enigma},
  }};
  for (const auto& [text, value] : names) {
    if (name == text) {
      format = value;
      return true;
    }
  }
  return false;
}

bool writeLog(const LogOptions& options, int fd, LogSummary& summary) {
  // Clears what an earlier call may have left. After a failure the summary is not complete.
  summary = LogSummary{};
  Output out(fd);
  // A fixed number of runs sends the native format this way too, so it has the same runs as the
  // others; the shape options have no effect there.
  if (options.format != TosserFormat::native || options.runs > 0) {
    return writeTossingLog(options, out, summary);
  }
  Random random(options.seed * 0x2545F4914F6CDD1DULL + 1);
  const std::vector<Area> areas = boardAreas(options.areas < 1 ? 1 : options.areas);
  const int span = options.spanDays < 1 ? 1 : options.spanDays;
  std::int64_t lastDay = daysFromCivil(options.end);
  if (options.olderThan > 0) lastDay -= options.olderThan - 1;
  const std::int64_t firstDay = lastDay - (span - 1);
  const double size = static_cast<double>(options.size == 0 ? 1 : options.size);

  // Kept apart from the summary and copied into it once the last write has succeeded.
  std::uint64_t messages = 0;
  std::uint64_t exportLines = 0;
  std::uint64_t datedLines = 0;
  // The size is tested after a run, so at least one is written and the log ends with a whole run,
  // past the size by part of one at most.
  do {
    // The run's day and time follow from its position in the log, so that
    // the dates cover the span evenly and end on the last day.
    const double place = static_cast<double>(out.bytes()) / size * span;
    // The whole part is the day within the span and the fraction the time of day: 2.25 is day
    // index 2, minute 360, six in the morning.
    const double dayPlace = std::floor(place);
    const int dayIndex = dayPlace >= span ? span - 1 : static_cast<int>(dayPlace);
    int minute = static_cast<int>((place - dayPlace) * 1440.0);
    // The closing line comes up to four minutes later, so 1435 + 4 = 1439 keeps it at 23:59 of the
    // same day.
    if (dayPlace >= span || minute > 1435) minute = 1435;
    const CivilDate date = civilFromDays(firstDay + dayIndex);
    // Each run adds two dated lines, so 0 marks the first run.
    if (datedLines == 0) summary.first = date;
    summary.last = date;

    if (options.shortShape) {
      datedLine(out, date, minute, " Mail run started");
      out.endLine();
      shortRun(out, random, areas, messages, exportLines);
      datedLine(out, date, minute + 1 + static_cast<int>(random.below(4)), " Mail run done");
      // The results of endLine within the run are dropped. After a failed flush the buffer stays
      // above its limit, so this call tries again and a lasting failure ends the log here.
      if (!out.endLine()) return false;
      datedLines += 2;
      // In a do loop this goes to the size test at the bottom, so the short shape stops by the
      // same rule.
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
      // A chance of 10000 in 65536 is about 15 percent.
      const bool mixedName = random.chance(10000);
      const std::string& name = mixedName ? area.mixed : area.upper;
      out.text("  Scanning ");
      out.text(name);
      out.endLine();
      // The shape is tested before the draw, so the common shape takes no draw here or for the
      // other messages below. The two shapes therefore differ in more than the varied lines, even
      // with one seed.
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
      // About 61 percent of the areas with messages; a count of 0 takes no draw.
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
      // The count goes in once, from the export line; the packing line above repeats it and is
      // left out of the totals.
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
