// The log scanner: one pass over the log. The exact path reads one line at a
// time, seen where it lies in the file's buffer when it can be (the end test
// and the read in one call), has the log's format read it (log_format.hpp)
// and takes every step for it; a format may take lines straight from the
// buffer in between (the native format's block path, log_blocks.hpp) and
// hand the rest to the same steps. The buffers live for the whole scan, so
// that the steady state takes no new memory.
#include "scan/log_scanner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "log_scan_steps.hpp"
#include "scan/day_number.hpp"
#include "scan/line_head.hpp"

namespace quorvex {
namespace {

constexpr int headerTop = 1;
constexpr int headerBottom = 23;
constexpr int echoTop = 3;
constexpr int echoBottom = 20;
constexpr int brightWhite = 15;
constexpr int blue = 1;
constexpr int black = 0;
// From this dayCount on, the status line is not ended before the dated line.
constexpr Single twoDigitDays = 10;

// Up to 6 characters and the length in one number, to compare at once.
std::uint64_t packKey(std::string_view key) {
  std::uint64_t packed = key.size();
  for (char c : key) packed = packed << 8 | static_cast<unsigned char>(c);
  return packed;
}

bool isStopKey(std::string_view key) {
  return key.size() == 1 && (key[0] == 'Q' || key[0] == 'q');
}

}  // namespace

Single DateKeyReader::valueOf(std::string_view key) {
  if (key.empty() || !mayBeginNumber(key.front())) return 0;
  const std::uint64_t packed = packKey(key);
  if (packed == last_) return lastValue_;
  // A key that the reading refuses, or one beyond the 4-byte range, makes
  // the line undated: the log is another program's file.
  const NumberReading reading = readNumber(key);
  const Single value =
      reading.refusal || !fitsSingle(reading.value) ? 0 : static_cast<Single>(reading.value);
  last_ = packed;
  lastValue_ = value;
  return value;
}

void beginStatusHeader(Console& console) {
  console.setTextWindow(headerTop, headerBottom);
  console.clearScreen();
  console.setColour(brightWhite, blue);
}

void endStatusHeader(Console& console) {
  console.setTextWindow(echoTop, echoBottom);
  console.setColour(brightWhite, black);
}

void drawStatusHeader(const ScanState& state, std::string_view rawLine, Console& console) {
  beginStatusHeader(console);
  printStatusLine(state, console);
  console.printText(rawLine, PrintEnding::lineEnd);
  endStatusHeader(console);
}

void printStatusLine(const ScanState& state, Console& console) {
  console.printText("Start -=> ", PrintEnding::noLineEnd);
  console.printText(state.startText, PrintEnding::nextZone);
  console.printText(state.endText, PrintEnding::noLineEnd);
  console.printText(" <=- Ending   Days =", PrintEnding::noLineEnd);
  console.printNumber(state.dayCount, PrintEnding::noLineEnd);
  console.printText("  ", PrintEnding::noLineEnd);
  if (state.dayCount < twoDigitDays) console.printText(" ", PrintEnding::lineEnd);
}

// Today's date is read afresh for every line tested (by the caller); the
// answer depends on the key, the date and the window alone.
LogScan::WindowTest LogScan::testWindow(std::string_view keyText, CalendarDate today) {
  if (!todayKept_ || today != today_) {
    // The date string and day number change only with the date.
    todayText_ = dateTextOf(today);
    todayNumber_ = todayDayNumber(todayText_);
    today_ = today;
    todayKept_ = true;
    tested_ = false;
  }
  const std::uint64_t key = packKey(keyText);
  if (tested_ && key == testedKey_) return testedResult_;
  const std::optional<std::int32_t> lineDay = readableLineDayNumber(keyText, todayText_);
  if (!lineDay) {
    testedResult_ = WindowTest::undated;
  } else {
    testedAge_ = todayNumber_ - std::int64_t{*lineDay};
    testedResult_ = olderThanWindow(testedAge_, days) ? WindowTest::older : WindowTest::inside;
  }
  testedKey_ = key;
  tested_ = true;
  return testedResult_;
}

void LogScan::noteLeftOut(std::string_view name) {
  if (leftOut_.empty() && !leftOutPastLimit_) {
    // Kept as it is: the warning shows it without its control bytes.
    firstLeftOut_ = std::string(name.substr(0, quotedNameLength));
    if (name.size() > quotedNameLength) firstLeftOut_ += "...";
  }
  const std::uint64_t key = std::hash<std::string_view>{}(name);
  if (leftOut_.size() < leftOutCountLimit) {
    leftOut_.insert(key);
  } else if (!leftOut_.contains(key)) {
    leftOutPastLimit_ = true;
  }
}

void LogScan::warnAtEnd() {
  // A stop by Q says nothing of the rest of the log.
  if (state.startKey == 0 && !state.stoppedByKey) {
    warnings.add(
        WarningKind::noDatedLineInWindow, logPath, 0,
        "no dated line inside the window of " + std::string(trimBoth(singleText(days))) + " days");
  }
  if (const std::string note = format.warningOfLog(); !note.empty() && !state.stoppedByKey) {
    warnings.add(WarningKind::exportsNotLogged, logPath, 0, note);
  }
  if (leftOut_.empty()) return;
  const std::string count = leftOutPastLimit_ ? "more than " + std::to_string(leftOut_.size())
                                              : std::to_string(leftOut_.size());
  warnings.add(WarningKind::areasLeftOut, logPath, 0,
               "the table of " + std::to_string(areaSlots) + " areas was full: " + count +
                   " more area" + (leftOut_.size() == 1 ? "" : "s") + " not counted, the first " +
                   firstLeftOut_);
}

bool LogScan::step(std::string_view rawLine, const LogLine& line, const CalendarDate* today) {
  // A dated line's, or that of a counts line that opens a new date.
  Single dateKey = line.kind == LogLineKind::plain ? 0 : line.date.key;
  if (dayCounter != nullptr && dateKey > 1) dayCounter->datedLine(line.date.keyText);
  if (dateKey > 1 && state.startKey == 0) {
    const WindowTest test =
        testWindow(line.date.keyText, today != nullptr ? *today : console.currentDate());
    if (test == WindowTest::older) {
      state.skipping = true;
      console.printText(".", PrintEnding::noLineEnd);
      if (dayCounter != nullptr) countPassedOver(line);
      return false;
    }
    if (test == WindowTest::undated) {
      dateKey = 0;
    } else {
      state.skipping = false;
      state.startKey = dateKey;
      state.startText = line.date.dateText;
      if (testedAge_ < 0) {
        warnings.add(WarningKind::datedAfterToday, logPath, static_cast<std::int64_t>(linesRead),
                     "the window opens at a line dated after today (" + todayText_ +
                         "), which the bulletins' period starts with");
      }
    }
  }
  if (dateKey > 1) {
    countDatedLine(state, dateKey, line.date.dateText);
    drawStatusHeader(state, rawLine, console);
    // A counts line that opens a date is echoed as well, as the export
    // line after a native dated line is.
    state.headerShown = line.kind == LogLineKind::dated;
  }
  if (state.skipping) {
    if (dayCounter != nullptr) countPassedOver(line);
    return false;
  }

  if (!state.headerShown) console.printText(rawLine, PrintEnding::lineEnd);
  state.headerShown = false;

  if (line.kind == LogLineKind::areaCounts || line.kind == LogLineKind::countsRefused) {
    tallyCounts(line);
    LogLine further;
    while (format.moreCounts(further)) tallyCounts(further);
  }
  if (!isStopKey(console.pollKey())) return false;
  state.stoppedByKey = true;
  return true;
}

int LogScan::tallyCounts(const LogLine& line) {
  const auto lineNumber = static_cast<std::int64_t>(linesRead);
  if (lineUnfinished) {
    warnings.add(WarningKind::unfinishedLastLine, logPath, lineNumber,
                 "last line has no line end yet: not counted");
    return 0;
  }
  if (line.kind == LogLineKind::countsRefused) {
    warnings.add(WarningKind::exportLineNotCounted, logPath, lineNumber,
                 passedOverText(line.refusal));
    return 0;
  }
  if (dayCounter != nullptr) dayCounter->addCounts(line.counts);
  // The table keeps the figure counted; a line that holds none of it adds
  // no area, as the native log with the same export lines would not.
  const Single count = countedOf(line.counts, counted);
  const bool keepFigures = table.recordsFigures && line.counts.importsGiven;
  const AreaFigures figures{line.counts.exported, line.counts.imported, line.counts.duplicates};
  if ((line.counts.importsGiven || counted != CountedFigure::exported) && count == 0) {
    if (keepFigures) addAreaFigures(line.counts.area, figures, 0, table);
    return 0;
  }
  const TallyOutcome outcome = tallyAreaCount(line.counts.area, count, table, state);
  if (keepFigures && outcome.result == TallyResult::counted) {
    addAreaFigures(line.counts.area, figures, outcome.slot, table);
  }
  if (outcome.result == TallyResult::passedOver) {
    warnings.add(WarningKind::exportLineNotCounted, logPath, lineNumber,
                 passedOverText(outcome.reason));
  } else if (outcome.result == TallyResult::leftOut) {
    noteLeftOut(outcome.name);
  }
  return outcome.result == TallyResult::counted ? outcome.slot : 0;
}

bool LogScan::tallyCountsInSlot(const LogLine& line, int slot) {
  // The steps of tallyCounts, addToArea and addAreaFigures for a used slot.
  const Single count = countedOf(line.counts, counted);
  if (dayCounter != nullptr || lineUnfinished || line.kind != LogLineKind::areaCounts ||
      !line.counts.importsGiven || std::fpclassify(count) == FP_SUBNORMAL) {
    return false;
  }
  AreaRecord& record = table.slot(slot);
  if (count != 0 && !addToUsedSlot(record, count, state)) {
    warnings.add(WarningKind::exportLineNotCounted, logPath, static_cast<std::int64_t>(linesRead),
                 passedOverText(PassedOver::totalOutOfRange));
    return true;
  }
  if (table.recordsFigures) {
    record.figures.add({line.counts.exported, line.counts.imported, line.counts.duplicates});
  }
  return true;
}

void LogScan::countPassedOver(const LogLine& line) {
  if (lineUnfinished ||
      (line.kind != LogLineKind::areaCounts && line.kind != LogLineKind::countsRefused)) {
    return;
  }
  if (line.kind == LogLineKind::areaCounts) dayCounter->addCounts(line.counts);
  LogLine further;
  while (format.moreCounts(further)) {
    if (further.kind == LogLineKind::areaCounts) dayCounter->addCounts(further.counts);
  }
}

namespace {

// How the scan of one file of the log ended.
struct FileScanEnd {
  bool stopped = false;  // by a Q
  std::string damage;    // of a compressed copy, found while it was read
};

// The lines of one file of the log, from the state the files before it
// left; the file is closed at its end.
FileScanEnd scanFile(const LogFile& file, bool first, LogScan& scan) {
  FileTable& files = scan.files;
  const int log = file.number != 0 ? file.number : openLogFile(file, files);
  if (first) scan.console.printText("Searching for Date ", PrintEnding::noLineEnd);
  scan.beginFile(file.path.path, log);
  std::string_view rawLine;  // in the file's buffer, or in longLine
  Text longLine;             // a line that does not lie whole in the buffer
  bool endMarkTold = false;
  FileScanEnd end;
  while (!end.stopped) {
    end.stopped = scan.format.takeBufferedLines(scan);
    if (end.stopped || !files.readLineView(log, rawLine, longLine)) break;
    ++scan.linesRead;
    if (files.lineWasCut(log)) {
      scan.warnings.add(WarningKind::lineCut, scan.logPath,
                        static_cast<std::int64_t>(scan.linesRead),
                        "line cut to " + std::to_string(maxTextLength) + " characters");
    }
    if (files.lineHeldEndMark(log) && !endMarkTold) {
      scan.warnings.add(WarningKind::endMarkInsideLog, scan.logPath,
                        static_cast<std::int64_t>(scan.linesRead),
                        "byte 26 inside the log read as a character");
      endMarkTold = true;
    }
    scan.lineUnfinished = file.mayBeWritten && files.lineHadNoEnd(log);
    end.stopped = scan.stepLine(rawLine);
    scan.lineUnfinished = false;
  }
  if (!end.stopped) end.damage = files.damageOf(log);
  files.closeFile(log);
  return end;
}

// The day of a dated line's date string.
std::optional<std::int32_t> dayOfDateText(std::string_view dateText, std::string_view todayText) {
  const WorkingHead head(trimBoth(dateText));
  return readableLineDayNumber(KeyText(head.view()).view(), todayText);
}

// Days of the window between the dated lines of the files read so far and
// the first dated line of the next file: a copy deleted or never made.
void warnOfMissingDays(const LogFile& next, std::string_view previousPath, LogScan& scan) {
  const ScanState& state = scan.state;
  if (!next.firstDay || scan.days < 2 || (state.startKey == 0 && !state.skipping)) return;
  const Text todayText = scan.console.currentDateText();
  const std::int64_t windowStart = todayDayNumber(todayText) - oldestAgeInside(scan.days);
  std::int64_t firstMissing = windowStart;
  if (state.startKey != 0) {
    const std::optional<std::int32_t> last = dayOfDateText(state.endText, todayText);
    if (!last) return;
    firstMissing = std::max<std::int64_t>(firstMissing, std::int64_t{*last} + 1);
  }
  const std::int64_t lastMissing = std::int64_t{*next.firstDay} - 1;
  if (lastMissing < firstMissing) return;
  const std::string from = lineDateTextOf(static_cast<std::int32_t>(firstMissing));
  const std::string to = lineDateTextOf(static_cast<std::int32_t>(lastMissing));
  scan.warnings.add(WarningKind::daysMissing, next.path.path, 0,
                    "no line of " + (from == to ? from : from + " to " + to) +
                        " in the window between " + std::string(previousPath) +
                        " and it: a copy deleted or never made?");
}

}  // namespace

void scanLogFiles(const std::vector<LogFile>& logFiles, Single days, ScanState& state,
                  AreaTable& table, FileTable& files, Console& console, Warnings& warnings,
                  ScanTier tier, DayCounter* dayCounter) {
  const std::unique_ptr<LogFormat> format = nativeLogFormat(tier);
  scanLogFiles(logFiles, days, state, table, files, console, warnings, *format,
               CountedFigure::exported, dayCounter);
}

void scanLogFiles(const std::vector<LogFile>& logFiles, Single days, ScanState& state,
                  AreaTable& table, FileTable& files, Console& console, Warnings& warnings,
                  LogFormat& format, CountedFigure counted, DayCounter* dayCounter) {
  const std::string_view logPath = logFiles.back().path.path;
  // Nothing that the format learnt from the copies' first lines holds for
  // the first line of the log.
  format.startAgain();
  std::optional<LogScan> scan;
  scan.emplace(format, logPath, days, state, table, files, console, warnings, 0);
  scan->counted = counted;
  scan->dayCounter = dayCounter;
  // A copy found damaged while it is read is left out with the files read
  // before it, which are all older: the scan goes back to where it began.
  const bool mayGoBack = logFiles.size() > 1;
  const ScanState stateBefore = mayGoBack ? state : ScanState();
  const AreaTable tableBefore = mayGoBack ? table : AreaTable();
  const Warnings warningsBefore = mayGoBack ? warnings : Warnings();
  const LogFile* previous = nullptr;
  bool searching = false;  // the status line's first words are shown
  bool stopped = false;
  for (const LogFile& file : logFiles) {
    if (stopped) {
      if (file.number != 0) files.closeFile(file.number);
      continue;
    }
    if (file.missing) continue;
    if (previous != nullptr) warnOfMissingDays(file, previous->path.path, *scan);
    const FileScanEnd end = scanFile(file, !searching, *scan);
    searching = true;
    stopped = end.stopped;
    previous = &file;
    if (end.damage.empty()) continue;
    state = stateBefore;
    table = tableBefore;
    warnings = warningsBefore;
    warnings.add(WarningKind::rotatedCopyNotRead, file.path.path, 0,
                 end.damage + ": it and any older copies are left out");
    // What the format learnt from those lines goes with them, and so do
    // the days counted of them.
    format.startAgain();
    if (dayCounter != nullptr) dayCounter->startAgain();
    scan.emplace(format, logPath, days, state, table, files, console, warnings, 0);
    scan->counted = counted;
    scan->dayCounter = dayCounter;
    previous = nullptr;
  }
  // What is said of the whole log names the log itself.
  scan->beginFile(logPath, 0);
  scan->warnAtEnd();
  if (dayCounter == nullptr) return;
  dayCounter->finish(state.stoppedByKey);
  if (!dayCounter->warning().empty()) {
    warnings.add(WarningKind::areasLeftOut, logPath, 0, dayCounter->warning());
  }
}

bool countDaysOfLogFiles(const std::vector<LogFile>& logFiles, FileTable& files, LogFormat& format,
                         DayCounter& counter) {
  std::string_view rawLine;
  Text longLine;
  format.startAgain();
  for (const LogFile& file : logFiles) {
    if (file.missing) continue;
    const int log = file.number != 0 ? file.number : openListedLogFile(file, files);
    if (log == 0) {
      counter.startAgain();
      return false;
    }
    while (files.readLineView(log, rawLine, longLine)) {
      const LogLine line = format.readLine(rawLine);
      if (line.kind != LogLineKind::plain && line.date.key > 1) {
        counter.datedLine(line.date.keyText);
      }
      if (file.mayBeWritten && files.lineHadNoEnd(log)) continue;
      if (line.kind == LogLineKind::areaCounts) counter.addCounts(line.counts);
      if (line.kind != LogLineKind::areaCounts && line.kind != LogLineKind::countsRefused) {
        continue;
      }
      LogLine further;
      while (format.moreCounts(further)) {
        if (further.kind == LogLineKind::areaCounts) counter.addCounts(further.counts);
      }
    }
    const bool damaged = !files.damageOf(log).empty();
    files.closeFile(log);
    if (damaged) counter.startAgain();
  }
  return true;
}

}  // namespace quorvex
