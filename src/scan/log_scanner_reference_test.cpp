// The log scan against a plain transcription of its steps, on random logs:
// the scanner takes many shortcuts for speed (the first eight characters as
// one word, a kept key, views into the read buffer), and none of them may
// change what it leaves behind. Both run on the same log, keys and date; the
// stream, the screen model, the scan state, the table and any failure must
// agree.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "disk/line_files.hpp"
#include "log_blocks.hpp"
#include "native_log_format.hpp"
#include "scan/day_number.hpp"
#include "scan/log_scanner.hpp"
#include "scan/scan_tier.hpp"
#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/line_reading.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Read views small enough for the random logs to cross several.
constexpr std::size_t smallReadView = 8192;

// The scan on one tier.
auto scanOn(ScanTier tier) {
  return [tier](std::string_view logPath, auto&&... arguments) {
    scanLogFiles({LogFile{ConfiguredPath(logPath)}}, arguments..., tier);
  };
}
// The days a scan hands over, in order; a scan that goes back drops them.
struct RecordedDays final : DaySink {
  std::vector<ScannedDay> days;
  void addDay(const ScannedDay& day) override { days.push_back(day); }
  void dropDays() override { days.clear(); }
};

// The scan on one tier, counting every day into `recorded` as well.
auto scanCountingDays(ScanTier tier, RecordedDays& recorded) {
  return
      [tier, &recorded](std::string_view logPath, Single days, ScanState& state, AreaTable& table,
                        FileTable& files, Console& console, Warnings& warnings) {
        const Text today = console.currentDateText();
        DayCounter counter(recorded, todayDayNumber(today), std::string(today), &table.exclusions);
        scanLogFiles({LogFile{ConfiguredPath(logPath)}}, days, state, table, files, console,
                     warnings, tier, &counter);
      };
}

// The days counted on a block tier are those of the exact steps, and
// counting them changes nothing else the scan leaves.
template <typename Expect>
std::size_t expectSameDays(ScanTier tier, const RecordedDays& exactDays, Expect sameOutcome) {
  RecordedDays recorded;
  sameOutcome(scanCountingDays(tier, recorded));
  EXPECT_EQ(exactDays.days, recorded.days);
  std::size_t areas = 0;
  for (const ScannedDay& day : recorded.days) areas += day.areas.size();
  return areas;
}

constexpr ScanTier blockTiers[] = {ScanTier::plainBlocks, ScanTier::avx2Blocks};
const char* tierName(ScanTier tier) {
  return tier == ScanTier::exactSteps    ? "exact steps"
         : tier == ScanTier::plainBlocks ? "plain block build"
                                         : "AVX2 block build";
}

// The reading of a date key or a day number, or nothing where the plain
// reading would end the run: such a line is undated.
template <typename Reading>
auto readOrNothing(Reading reading) -> std::optional<decltype(reading())> {
  try {
    return reading();
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

// The scan's steps written out with the plain string operations, one new
// string per piece, with the failing readings caught where a log line may
// not end the run.
void referenceScan(std::string_view logPath, Single days, ScanState& state, AreaTable& table,
                   FileTable& files, Console& console, Warnings& warnings) {
  const int log = files.freeFileNumber();
  files.openLineFile(logPath, log, FileMode::input);
  files.cutLongLines(log);
  files.endMarkOnlyAtTheEnd(log);
  console.printText("Searching for Date ", PrintEnding::noLineEnd);
  std::int64_t lineNumber = 0;
  bool endMarkTold = false;
  std::set<std::string> leftOut;
  std::string firstLeftOut;
  while (!files.atEnd(log)) {
    const Text raw = testing::nextLine(files, log);
    ++lineNumber;
    if (files.lineWasCut(log)) {
      warnings.add(WarningKind::lineCut, logPath, lineNumber, "line cut to 32767 characters");
    }
    if (files.lineHeldEndMark(log) && !endMarkTold) {
      warnings.add(WarningKind::endMarkInsideLog, logPath, lineNumber,
                   "byte 26 inside the log read as a character");
      endMarkTold = true;
    }
    const bool unfinished = files.lineHadNoEnd(log);
    const Text working = upperCase(trimBoth(raw));
    const Text key =
        Text(midPart(working, 7, 2)) + Text(leftPart(working, 2)) + Text(midPart(working, 4, 2));
    Single dateKey = readOrNothing([&] { return singleFromReal(numberFromText(key)); }).value_or(0);
    if (dateKey > 1 && state.startKey == 0) {
      const Text date = console.currentDateText();
      const std::optional<std::int32_t> lineDay =
          readOrNothing([&] { return lineDayNumber(key, date); });
      if (!lineDay) {
        dateKey = 0;
      } else {
        const Single age = static_cast<Single>(todayDayNumber(date) - *lineDay);
        if (age >= days - 1) {
          state.skipping = true;
          console.printText(".", PrintEnding::noLineEnd);
          continue;
        }
        state.skipping = false;
        state.startKey = dateKey;
        state.startText = Text(leftPart(raw, 8));
        if (age < 0) {
          warnings.add(WarningKind::datedAfterToday, logPath, lineNumber,
                       "the window opens at a line dated after today (" + date +
                           "), which the bulletins' period starts with");
        }
      }
    }
    if (dateKey > 1) {
      if (dateKey != state.lastKey) state.dayCount += 1;
      state.lastKey = dateKey;
      state.endText = Text(leftPart(raw, 8));
      console.setTextWindow(1, 23);
      console.clearScreen();
      console.setColour(15, 1);
      console.printText("Start -=> ", PrintEnding::noLineEnd);
      console.printText(state.startText, PrintEnding::nextZone);
      console.printText(state.endText, PrintEnding::noLineEnd);
      console.printText(" <=- Ending   Days =", PrintEnding::noLineEnd);
      console.printNumber(state.dayCount, PrintEnding::noLineEnd);
      console.printText("  ", PrintEnding::noLineEnd);
      if (state.dayCount < 10) console.printText(" ", PrintEnding::lineEnd);
      console.printText(raw, PrintEnding::lineEnd);
      console.setTextWindow(3, 20);
      console.setColour(15, 0);
      state.headerShown = true;
    }
    if (state.skipping) continue;
    if (!state.headerShown) console.printText(raw, PrintEnding::lineEnd);
    state.headerShown = false;
    if (textEquals(leftPart(working, 8), "MESSAGES")) {
      const int exportedPos = findText(working, "EXPORTED :");
      if (exportedPos > 0 && unfinished) {
        warnings.add(WarningKind::unfinishedLastLine, logPath, lineNumber,
                     "last line has no line end yet: not counted");
      } else if (exportedPos > 0) {
        const TallyOutcome outcome = tallyExportLine(working, exportedPos, table, state);
        if (outcome.result == TallyResult::passedOver) {
          warnings.add(WarningKind::exportLineNotCounted, logPath, lineNumber,
                       passedOverText(outcome.reason));
        } else if (outcome.result == TallyResult::leftOut) {
          if (leftOut.empty()) {
            firstLeftOut =
                std::string(outcome.name.substr(0, 64)) + (outcome.name.size() > 64 ? "..." : "");
          }
          leftOut.emplace(outcome.name);
        }
      }
    }
    if (textEquals(upperCase(console.pollKey()), "Q")) {
      state.stoppedByKey = true;
      break;
    }
  }
  files.closeFile(log);
  if (state.startKey == 0 && !state.stoppedByKey) {
    warnings.add(
        WarningKind::noDatedLineInWindow, logPath, 0,
        "no dated line inside the window of " + std::string(trimBoth(singleText(days))) + " days");
  }
  if (!leftOut.empty()) {
    warnings.add(WarningKind::areasLeftOut, logPath, 0,
                 "the table of 1000 areas was full: " + std::to_string(leftOut.size()) +
                     " more area" + (leftOut.size() == 1 ? "" : "s") + " not counted, the first " +
                     firstLeftOut);
  }
}

// Lines of the kinds a log holds, and the near misses between them.
class LineMaker {
 public:
  explicit LineMaker(std::uint32_t seed) : random_(seed) {}

  // The lines of a busy board's log, mostly of the common shapes, with
  // every kind of near miss among them.
  std::string commonLine() {
    switch (pick(16)) {
      case 0:
        return date() + " 22:0" + std::to_string(pick(10)) + " Mail run";
      case 10:
        // Of every length about the rest of the status row.
        return blanks() + date() + std::string(static_cast<std::size_t>(pick(30)), '.');
      case 1:
      case 2:
      case 3:
        return cased("Messages exported : ") +
               std::to_string(pick(3) == 0 ? pick(100000000) : pick(50)) + cased(" in ") +
               commonName();
      case 4:
        return "  Scanning " + commonName();
      case 5:
        return "  Received " + std::to_string(pick(9)) + " bundles";
      case 6:
        return "  Packing " + std::to_string(pick(99)) + " messages";
      case 7:
        return line();
      case 8:
        return cased("Messages exported : ") + std::to_string(pick(50)) + cased(" in") +
               spaces(pick(3)) + (pick(4) == 0 ? "" : commonName()) + spaces(pick(2));
      case 9:
        return spaces(pick(3)) + junk(pick(12));
      case 11:
      case 12:
        return variedLine();
      default:
        return "  Tossing inbound packets: " + std::to_string(pick(300)) + " messages";
    }
  }

  // The lines of other programs' logs and hand-edited ones: blanks before,
  // between and after the words, the words and names in any case, lines of
  // imported messages and other "exported" lines, and the near misses of
  // the export line's words among them.
  std::string variedLine() {
    switch (pick(9)) {
      case 0:
      case 1:
      case 2:
        return spaces(pick(3)) + anyCase("Messages") + spaces(1 + pick(3)) + anyCase("exported :") +
               spaces(1 + pick(3)) + std::to_string(pick(4) == 0 ? pick(100000000) : pick(50)) +
               spaces(1 + pick(3)) + anyCase("in") + spaces(pick(4)) + anyCase(commonName()) +
               spaces(pick(3));
      case 3:
        return spaces(pick(3)) + anyCase("Messages imported : ") + std::to_string(pick(50)) +
               anyCase(" in ") + commonName() + spaces(pick(2));
      case 4:
        return anyCase("Messages") + spaces(pick(3)) + junk(pick(6)) + anyCase("exported") +
               oneOf({"", " ", "  ", "\t", "x"}) + ":" + spaces(pick(3)) + count() +
               spaces(pick(3)) + anyCase("in") + spaces(pick(3)) + name();
      case 5:
        return "  " + anyCase("Exported ") + std::to_string(pick(50)) + " messages to 1:234/5";
      case 6:
        return spaces(pick(4)) + date() + " 22:0" + std::to_string(pick(10)) + " Mail run" +
               spaces(pick(3));
      case 7:
        return anyCase("Messages exported : ") + std::to_string(pick(50)) + spaces(pick(3)) +
               anyCase(oneOf({"in", "incoming", "is ", "i n ", "on "})) + anyCase(commonName());
      default:
        return anyCase("Messages") + spaces(pick(3)) + anyCase("imported : ") +
               std::to_string(pick(9)) + anyCase(" in ") + name() + ", " + anyCase("exported : ") +
               std::to_string(pick(9));
    }
  }

  std::string line() {
    switch (pick(14)) {
      case 0:
      case 1:
        return blanks() + date() + " 22:0" + std::to_string(pick(10)) + " Mail run";
      case 2:
        return date();
      case 3:
      case 4:
      case 5:
        return blanks() + exportLine() + blanks();
      case 6:
        return junk(1 + pick(12));
      case 7:
        return junk(pick(4));
      case 8:
        return "  Scanning " + name();
      case 9:
        return "MESSAGES EXPORTED: 3 IN " + name();
      case 10:
        return cased("Messages ") + junk(pick(3)) + cased("Exported : ") + count() + cased(" in ") +
               name();
      case 12:
      case 13:
        return variedLine();
      default:
        return spaces(pick(3)) + std::to_string(pick(100)) + "-" + std::to_string(pick(40)) + "-" +
               std::to_string(pick(100)) + junk(pick(6));
    }
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

  std::string two(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) +
           static_cast<char>('0' + value % 10);
  }
  std::string date() {
    const int month = pick(10) == 0 ? pick(14) : 3 + pick(2);
    return two(month) + "-" + two(1 + pick(31)) + "-" + two(pick(8) == 0 ? pick(100) : 93);
  }
  static std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
  std::string blanks() { return spaces(pick(4) == 0 ? pick(3) : 0); }
  std::string cased(std::string text) {
    for (char& c : text) {
      if (pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
  }
  std::string oneOf(std::initializer_list<const char*> texts) {
    return *(texts.begin() + pick(static_cast<int>(texts.size())));
  }
  // Each letter in either case.
  std::string anyCase(std::string text) {
    for (char& c : text) {
      if (pick(2) == 0 && std::isalpha(static_cast<unsigned char>(c)) != 0) {
        c = static_cast<char>(c ^ 0x20);
      }
    }
    return text;
  }
  std::string name() {
    static const char* const names[] = {"GENERAL",    "sysop", "NetMail", "ABCDEFGH", "ABCDEFGHIJ",
                                        "ABCDEFGHIK", "A B",   "",        "   ",      "X"};
    return names[pick(10)];
  }
  std::string commonName() {
    // Names of 9 to 16 characters are kept by their first and last eight:
    // near misses of each other that share both, or one of them, and the
    // lengths on either side of 16.
    static const char* const names[] = {
        "GENERAL",   "NetMail",    "SYSOP",      "ABCDEFGH",         "ABCDEFGHIJ",
        "a",         "Ab1_",       "X Y",        "\x80\xff",         "IN",
        "AAAAAAAAA", "AAAAAAAAAA", "abcdefghIj", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ",
        "Astro Nomy"};
    return names[pick(16)];
  }
  std::string count() {
    static const char* const counts[] = {"12",  " 5 ",  "0",   "-3",   "2.5",   "",
                                         "1E2", "&H10", "7 x", "1E39", "40000%"};
    return counts[pick(11)];
  }
  std::string exportLine() {
    return cased("messages exported : ") + count() + cased(" in ") + name();
  }
  std::string junk(int length) {
    static const char alphabet[] = "0123456789-. EDed&HhOoQqMESAGXPTRIN:#!%\t";
    std::string text;
    for (int i = 0; i < length; ++i) text += alphabet[pick(sizeof alphabet - 1)];
    return text;
  }

  std::mt19937 random_;
};

struct Outcome {
  std::optional<FailureCode> failure;
  ScanState state;
  AreaTable table;
  std::string stream;
  ScreenState screen;
  std::string warnings;
};

template <typename Scan>
Outcome run(Scan scan, const std::string& log, Single days, const std::vector<Text>& keys,
            bool redirected, bool keysUsedUp = false, std::size_t readView = smallReadView) {
  MemoryFileSystem disk;
  disk.addFile("C:\\MAIL.LOG", log);
  FileTable files(disk, readView);
  FixedClock clock(CalendarDate{1993, 4, 7});
  ScriptedKeys keySource({keys.begin(), keys.end()}, keysUsedUp);
  StringSink sink;
  ConsoleSetup setup;
  setup.keys = &keySource;
  setup.clock = &clock;
  if (redirected) setup.stream = &sink;
  Console console(setup);
  Outcome outcome;
  Warnings warnings;
  outcome.failure = testing::failureCodeOf(
      [&] { scan("MAIL.LOG", days, outcome.state, outcome.table, files, console, warnings); });
  outcome.stream = sink.bytes();
  outcome.screen = console.screen();
  outcome.warnings = warnings.text();
  return outcome;
}

void expectSameRecords(const AreaTable& expected, const AreaTable& actual) {
  for (int slot = 1; slot <= areaSlots; ++slot) {
    const AreaRecord& a = expected.slot(slot);
    const AreaRecord& b = actual.slot(slot);
    ASSERT_EQ(fieldText(a.name), fieldText(b.name)) << "slot " << slot;
    ASSERT_EQ(a.sent, b.sent) << "slot " << slot;
    ASSERT_EQ(a.firstDay, b.firstDay) << "slot " << slot;
    ASSERT_EQ(a.lastDay, b.lastDay) << "slot " << slot;
    ASSERT_EQ(areaIdentity(a), areaIdentity(b)) << "slot " << slot;
  }
}

// Everything a scan leaves behind, the same in both outcomes.
void expectSameOutcome(const Outcome& expected, const Outcome& actual) {
  ASSERT_EQ(expected.failure, actual.failure);
  ASSERT_EQ(expected.stream, actual.stream);
  ASSERT_EQ(expected.warnings, actual.warnings);
  ASSERT_EQ(expected.state.stoppedByKey, actual.state.stoppedByKey);
  ASSERT_EQ(expected.state.startText, actual.state.startText);
  ASSERT_EQ(expected.state.endText, actual.state.endText);
  ASSERT_EQ(expected.state.startKey, actual.state.startKey);
  ASSERT_EQ(expected.state.lastKey, actual.state.lastKey);
  ASSERT_EQ(expected.state.dayCount, actual.state.dayCount);
  ASSERT_EQ(expected.state.areaCount, actual.state.areaCount);
  ASSERT_EQ(expected.state.skipping, actual.state.skipping);
  ASSERT_EQ(expected.state.headerShown, actual.state.headerShown);
  expectSameRecords(expected.table, actual.table);
  ASSERT_EQ(expected.screen.printRow, actual.screen.printRow);
  ASSERT_EQ(expected.screen.printColumn, actual.screen.printColumn);
  ASSERT_EQ(expected.screen.attribute, actual.screen.attribute);
  for (int row = 1; row <= expected.screen.rows; ++row) {
    ASSERT_EQ(expected.screen.rowText(row), actual.screen.rowText(row)) << "row " << row;
    for (int column = 1; column <= expected.screen.columns; ++column) {
      ASSERT_EQ(expected.screen.at(row, column).attribute, actual.screen.at(row, column).attribute);
    }
  }
}

TEST(LogScannerAgainstItsSteps, RandomLogsLeaveTheSameEverything) {
  int warned = 0;
  int windowsOpened = 0;
  int areasCounted = 0;
  std::size_t areasOfDays = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LineMaker maker(seed);
    std::string log;
    const int lines = 1 + static_cast<int>(seed % 97);
    for (int i = 0; i < lines; ++i) log += maker.line() + (seed % 5 == 0 ? "\r" : "\r\n");
    const Single days = static_cast<Single>(seed % 41) - (seed % 7 == 0 ? 0.5F : 0.0F);
    std::vector<Text> keys(static_cast<std::size_t>(seed % 60), Text("x"));
    if (seed % 3 == 0) keys.emplace_back(seed % 2 == 0 ? "q" : "Q");
    // Keys used up: the block path takes the lines it can.
    const bool keysUsedUp = seed % 2 == 0;
    for (const bool redirected : {true, false}) {
      const Outcome expected = run(referenceScan, log, days, keys, redirected, keysUsedUp);
      RecordedDays exactDays;
      expectSameOutcome(expected, run(scanCountingDays(ScanTier::exactSteps, exactDays), log, days,
                                      keys, redirected, keysUsedUp));
      for (const ScanTier tier :
           {ScanTier::exactSteps, ScanTier::plainBlocks, ScanTier::avx2Blocks}) {
        SCOPED_TRACE(tierName(tier));
        const Outcome actual = run(scanOn(tier), log, days, keys, redirected, keysUsedUp);
        expectSameOutcome(expected, actual);
        areasOfDays += expectSameDays(tier, exactDays, [&](auto scan) {
          expectSameOutcome(expected, run(scan, log, days, keys, redirected, keysUsedUp));
        });
      }
      warned += expected.warnings.find("not counted") != std::string::npos ? 1 : 0;
      windowsOpened += expected.state.startKey != 0 ? 1 : 0;
      areasCounted += expected.state.areaCount > 0 ? 1 : 0;
    }
  }
  // The logs reach every kind of end.
  EXPECT_GT(warned, 20);
  EXPECT_GT(windowsOpened, 100);
  EXPECT_GT(areasCounted, 100);
  EXPECT_GT(areasOfDays, 1000U);
}

TEST(LogScannerBlockPath, KeysOfCapitalLettersReadZero) {
  // The block path takes a line whose key is six capital letters as
  // undated without reading the key; E and D begin an exponent.
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string key(6, 'A');
    for (char& c : key) c = static_cast<char>('A' + random() % 26);
    if (i % 2 == 0) key[0] = i % 4 == 0 ? 'E' : 'D';
    EXPECT_EQ(numberFromText(key), 0.0) << key;
  }
}

// A line end chosen at random: mostly CR LF, else LF or CR alone.
std::string lineEnd(std::mt19937& random) {
  switch (random() % 8) {
    case 0:
      return "\n";
    case 1:
      return "\r";
    default:
      return "\r\n";
  }
}

// What can break a line's shape, put at a random place of the log: the
// bytes of the file rules, blanks, type marks and digits.
void mutate(std::string& log, std::mt19937& random) {
  static const char bytes[] = {'\0', '\x1a', '\r', '\n', ' ', '%', '5', '-', 'E'};
  if (log.empty()) return;
  const std::size_t at = random() % log.size();
  const char byte = bytes[random() % sizeof bytes];
  switch (random() % 3) {
    case 0:
      log[at] = byte;
      break;
    case 1:
      log.insert(at, 1, byte);
      break;
    default:
      log.erase(at, 1);
  }
}

TEST(LogScannerBlockPath, LeavesWhatTheExactPathLeaves) {
  // Logs of several read views, so that lines, line ends, NUL and byte 26
  // fall at the views' edges; some mutated; some with a line about as long
  // as the longest string, read through views that hold it whole; with the
  // keys used up (where the block path takes lines) and with keys waiting.
  int blockRuns = 0;
  std::size_t areasOfDays = 0;
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    LineMaker maker(seed);
    std::string log;
    const std::size_t size = smallReadView / 2 + (random() % 4) * smallReadView + random() % 600;
    while (log.size() < size) log += maker.commonLine() + lineEnd(random);
    const bool longLine = seed % 9 == 0;
    if (longLine) {
      log.insert(log.find('\n', random() % log.size()) + 1,
                 std::string(maxTextLength - 1 + random() % 3, 'W') + "\r\n");
      log.insert(random() % log.size(), std::string(33000 + random() % 3, 'W'));
    }
    const std::size_t readView = longLine ? defaultReadViewSize : smallReadView;
    if (seed % 3 != 0) {
      for (std::size_t i = 0, n = random() % 6; i < n; ++i) mutate(log, random);
    }
    const Single days = seed % 4 == 0 ? 3.0F : 60.0F;
    const bool keysUsedUp = seed % 5 != 0;
    std::vector<Text> keys(random() % 3, Text("x"));
    if (seed % 11 == 0) keys.assign(200 + random() % 300, Text("x")), keys.emplace_back("Q");
    for (const bool redirected : {true, false}) {
      const Outcome expected =
          run(scanOn(ScanTier::exactSteps), log, days, keys, redirected, keysUsedUp, readView);
      RecordedDays exactDays;
      expectSameOutcome(expected, run(scanCountingDays(ScanTier::exactSteps, exactDays), log, days,
                                      keys, redirected, keysUsedUp, readView));
      for (const ScanTier tier : blockTiers) {
        SCOPED_TRACE(tierName(tier));
        const Outcome actual = run(scanOn(tier), log, days, keys, redirected, keysUsedUp, readView);
        expectSameOutcome(expected, actual);
        areasOfDays += expectSameDays(tier, exactDays, [&](auto scan) {
          expectSameOutcome(expected, run(scan, log, days, keys, redirected, keysUsedUp, readView));
        });
      }
      blockRuns += redirected && keysUsedUp && !expected.failure ? 1 : 0;
    }
  }
  EXPECT_GT(blockRuns, 50);
  EXPECT_GT(areasOfDays, 1000U);
}

// Lines of every kind that the native format reads, with the near misses
// of each. No default: a new kind of line does not build until it has its
// examples here.
std::vector<std::string> examplesOf(LogLineKind kind) {
  switch (kind) {
    case LogLineKind::plain:
      return {"  Scanning GENERAL",
              "Messages imported : 4 in GENERAL",
              "MESSAGES",
              "Messages exported: 3 in GENERAL",
              "messages   EXPORTED  3 in GENERAL",
              "  Netmail exported : 2 to 1:234/5",
              "",
              "   ",
              "ESMESA",
              "00-01-00 22:00 key of 1"};
    case LogLineKind::dated:
      return {"04-07-93 22:00 Mail run", "  04-06-93", "12-31-99 x",
              "4-07-93 short key",       "04-07-93",   "1E-05-93 an exponent"};
    case LogLineKind::areaCounts:
      return {"Messages exported : 3 in GENERAL",
              "  messages   EXPORTED :   12   In   local.sysop  ",
              "MESSAGES EXPORTED : 1E2 IN GENERAL",
              "Messages exported : 3 in",
              "Messages exported : x in GENERAL",
              "Messages exported : 9999999 in A_NAME_OF_MORE_THAN_SIXTEEN"};
    case LogLineKind::countsRefused:
      return {"Messages exported : % in GENERAL", "Messages exported : 3 GENERAL",
              "Messages imported : 4 in GENERAL, exported : 5 in LINUX",
              "Messages exported : 1E39 in GENERAL", "Messages in exported : 3 GENERAL"};
  }
  return {};
}

std::vector<LogLineKind> everyKind() {
  std::vector<LogLineKind> kinds;
  for (int kind = 0; kind <= static_cast<int>(lastLogLineKind); ++kind) {
    kinds.push_back(static_cast<LogLineKind>(kind));
  }
  return kinds;
}

// What the block path of a tier makes of a line.
BlockLineView blockViewOf(ScanTier tier, const std::string& line) {
  const std::string withEnd = line + "\r\n";
  const std::string_view raw(withEnd.data(), line.size());
#if QUORVEX_HAS_AVX2_TIER
  if (tier == ScanTier::avx2Blocks) return avx2_tier::viewOfLine(raw);
#endif
  return plain_tier::viewOfLine(raw);
}

// The block path knows a line's kind from its head, apart from the native
// format's reading of the line; a kind that the reading gives and the block
// path does not know would be shown as plain there and never counted. So
// every line it takes as plain the reading takes as plain, every dated one
// as dated with the same key, every export line as an area's counts; any
// other it hands to the exact steps.
void expectBlockViewAgrees(ScanTier tier, const std::string& line) {
  NativeLogFormat format(ScanTier::exactSteps);
  const LogLine reading = format.readLine(line);
  const BlockLineView view = blockViewOf(tier, line);
  switch (view.kind) {
    case BlockLineKind::plain:
      EXPECT_EQ(reading.kind, LogLineKind::plain) << line;
      break;
    case BlockLineKind::dated:
      EXPECT_EQ(reading.kind, LogLineKind::dated) << line;
      EXPECT_EQ(reading.date.key, view.dateKey) << line;
      break;
    case BlockLineKind::exportLine:
      EXPECT_TRUE(reading.kind == LogLineKind::areaCounts ||
                  reading.kind == LogLineKind::countsRefused)
          << line;
      break;
    case BlockLineKind::handedOver:
      break;
  }
}

TEST(LogScannerBlockPath, TakesEveryKindOfLineAsTheNativeFormatReadsIt) {
  for (const ScanTier tier : blockTiers) {
    SCOPED_TRACE(tierName(tier));
    for (const LogLineKind kind : everyKind()) {
      const std::vector<std::string> examples = examplesOf(kind);
      ASSERT_FALSE(examples.empty()) << "no example of kind " << static_cast<int>(kind);
      for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        NativeLogFormat format(ScanTier::exactSteps);
        EXPECT_EQ(format.readLine(example).kind, kind);
        expectBlockViewAgrees(tier, example);
        // In a log, inside the window and before it: the block path's
        // tally and echo of the line are the exact steps'.
        for (const char* opener : {"04-05-93 22:00 inside\r\n", "01-01-90 22:00 older\r\n"}) {
          const std::string log = std::string(opener) + example + "\r\n" + example +
                                  "\r\nMessages exported : 2 in GENERAL\r\n";
          const Outcome expected = run(scanOn(ScanTier::exactSteps), log, 30.0F, {}, true, true);
          expectSameOutcome(expected, run(scanOn(tier), log, 30.0F, {}, true, true));
        }
      }
    }
    LineMaker maker(27);
    for (int i = 0; i < 20000; ++i) {
      expectBlockViewAgrees(tier, maker.commonLine());
      expectBlockViewAgrees(tier, maker.line());
    }
  }
}

TEST(LogScannerBlockPath, BoundaryDateKeysAreTakenAsTheExactStepsTakeThem) {
  // Keys about 0 and 1 (the steps date only a key above 1), the ends of the
  // months and years and keys of no real date, as the first characters of a
  // line, with and without blanks before and after: before any dated line,
  // while lines are passed over (an older dated line first) and inside the
  // window, in lines that the block path takes (a redirected stream, the
  // keys used up). Every tier against the plain steps.
  const char* const keys[] = {"00-01-00", "01-00-00", "12-31-99", "00-00-00", "00-00-01",
                              "01-01-00", "00-02-00", "10-00-00", "00-10-00", "99-99-99",
                              "00-01-01", "01-00-01", "04-06-93", "04-07-93", "04-08-93"};
  const char* const openers[] = {"", "01-01-90 22:00 older\r\n", "04-05-93 22:00 inside\r\n"};
  for (const char* key : keys) {
    for (const char* opener : openers) {
      for (const char* around : {"", "  "}) {
        SCOPED_TRACE(std::string(key) + " after \"" + opener + "\", blanks \"" + around + "\"");
        const std::string dated = std::string(around) + key + " 22:00 Mail run" + around;
        const std::string log = std::string(opener) + "Messages exported : 3 in GENERAL\r\n" +
                                dated + "\r\nMessages exported : 4 in GENERAL\r\n" + dated +
                                "\r\n  Scanning LINUX\r\n";
        const Outcome expected = run(referenceScan, log, 30.0F, {}, true, true);
        for (const ScanTier tier :
             {ScanTier::exactSteps, ScanTier::plainBlocks, ScanTier::avx2Blocks}) {
          SCOPED_TRACE(tierName(tier));
          expectSameOutcome(expected, run(scanOn(tier), log, 30.0F, {}, true, true));
        }
      }
    }
  }
}

// A count that may be denormal is not a plain run of digits, so the block
// path leaves its line to the exact steps, which pass it over with their
// warning when the area already exists and store it for a new area.
TEST(LogScannerBlockPath, DenormalCountsAreLeftToTheExactSteps) {
  const std::string log =
      "04-06-93 22:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n"
      "Messages exported : 1E-40 in GENERAL\r\nMessages exported : 1E-40 in TINY\r\n"
      "Messages exported : 1E-40 in TINY\r\nMessages exported : 4 in GENERAL\r\n";
  const Outcome expected = run(scanOn(ScanTier::exactSteps), log, 60.0F, {}, true, true);
  EXPECT_EQ(expected.table.slot(1).sent, 7);
  EXPECT_EQ(expected.table.slot(2).sent, double{1E-40F});
  const std::string passedOver =
      ": export line not counted: the count is a denormal number (Illegal function call)\n";
  EXPECT_EQ(expected.warnings, "quorvex: warning: MAIL.LOG line 3" + passedOver +
                                   "quorvex: warning: MAIL.LOG line 5" + passedOver);
  for (const ScanTier tier : blockTiers) {
    SCOPED_TRACE(tierName(tier));
    const Outcome actual = run(scanOn(tier), log, 60.0F, {}, true, true);
    expectSameOutcome(expected, actual);
  }
}

TEST(LogScannerBlockPath, ManyNamesOfOneHeadOrOneTailKeepTheirSlots) {
  // More areas than the table holds, their names of 9 to 16 characters
  // sharing their first eight or their last eight, in both cases, each met
  // again and again: the block path keeps the slots of such names by both
  // words, and many of them share a place among the slots kept.
  std::mt19937 random(11);
  std::vector<std::string> names;
  auto letters = [&](std::size_t count) {
    std::string text;
    while (text.size() < count) text += static_cast<char>('a' + random() % 26);
    return text;
  };
  for (int i = 0; i < 700; ++i) {
    const std::size_t more = 1 + random() % 8;
    names.push_back("AreaName" + letters(more));
    names.push_back(letters(more) + "TailWord");
  }
  std::string log = "04-06-93 22:00 Mail run\r\n";
  for (int i = 0; i < 20000; ++i) {
    std::string name = names[random() % names.size()];
    if (random() % 2 == 0) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    log += "Messages exported : " + std::to_string(random() % 50) + " in " + name + "\r\n";
  }
  const Outcome expected = run(scanOn(ScanTier::exactSteps), log, 60.0F, {}, true, true);
  EXPECT_EQ(expected.state.areaCount, static_cast<Single>(areaSlots));
  for (const ScanTier tier : blockTiers) {
    SCOPED_TRACE(tierName(tier));
    const Outcome actual = run(scanOn(tier), log, 60.0F, {}, true, true);
    expectSameOutcome(expected, actual);
  }
}

}  // namespace
}  // namespace quorvex
