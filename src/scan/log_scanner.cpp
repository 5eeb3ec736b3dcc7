// The log scanner: one pass over the log, one line at a time. A line is
// seen where it lies in the file's buffer when it can be (the end test and
// the read in one call), and its working form and key text are held in
// buffers that live for the whole scan, so that the steady state takes no
// new memory. Most lines are neither dated nor export lines: only their
// working head is built (line_head.hpp), for the key and the comparison with
// "MESSAGES", and the whole working form for the lines that pass it.
#include "scan/log_scanner.hpp"
#include "basic/number_reading.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "basic/single_real.hpp"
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
constexpr int dateTextLength = 8;
// From this dayCount on, the status line is not ended before the dated line.
constexpr Single twoDigitDays = 10;

// The date key of a key text. Key texts that take the whole reading of a
// number repeat line after line (every export line gives ESMESA), so the
// last of them is kept with its value; the reading depends on the text
// alone.
class DateKeyReader {
 public:
  Single valueOf(std::string_view key) {
    if (key.empty() || !mayBeginNumber(key.front())) return 0;
    const std::uint64_t packed = pack(key);
    if (packed == last_) return lastValue_;
    const Single value = singleFromReal(numberFromText(key));
    last_ = packed;
    lastValue_ = value;
    return value;
  }

 private:
  // Up to 6 characters and the length in one number, to compare at once.
  static std::uint64_t pack(std::string_view key) {
    std::uint64_t packed = key.size();
    for (char c : key) packed = packed << 8 | static_cast<unsigned char>(c);
    return packed;
  }

  std::uint64_t last_ = 0;  // no key packs to 0: the empty one never gets here
  Single lastValue_ = 0;
};

bool isStopKey(std::string_view key) {
  return key.size() == 1 && (key[0] == 'Q' || key[0] == 'q');
}

void drawStatusHeader(const ScanState& state, std::string_view rawLine, Console& console) {
  console.setTextWindow(headerTop, headerBottom);
  console.clearScreen();
  console.setColour(brightWhite, blue);
  console.printText("Start -=> ", PrintEnding::noLineEnd);
  console.printText(state.startText, PrintEnding::nextZone);
  console.printText(state.endText, PrintEnding::noLineEnd);
  console.printText(" <=- Ending   Days =", PrintEnding::noLineEnd);
  console.printNumber(state.dayCount, PrintEnding::noLineEnd);
  console.printText("  ", PrintEnding::noLineEnd);
  if (state.dayCount < twoDigitDays) console.printText(" ", PrintEnding::lineEnd);
  console.printText(rawLine, PrintEnding::lineEnd);
  console.setTextWindow(echoTop, echoBottom);
  console.setColour(brightWhite, black);
}

// The window test for a dated line while no line has opened the window:
// true when the line is older than the window. Today's date is read afresh
// for every line tested.
bool olderThanWindow(std::string_view keyText, Single days, Console& console) {
  const Text dateText = console.currentDateText();
  const std::int64_t today = todayDayNumber(dateText);
  const std::int64_t lineDay = lineDayNumber(keyText, dateText);
  const Single age = static_cast<Single>(today - lineDay);
  return age >= days - 1;
}

}  // namespace

void scanLog(std::string_view logPath, Single days, ScanState& state, AreaTable& table,
             FileTable& files, Console& console, [[maybe_unused]] Warnings& warnings) {
  const int log = files.freeFileNumber();
  files.openLineFile(logPath, log, FileMode::input, logConfigLine);
  // The log is another program's file: a line too long for a text is cut
  // rather than ending the run.
  files.cutLongLines(log);
  console.printText("Searching for Date ", PrintEnding::noLineEnd);

  std::string_view rawLine;  // in the file's buffer, or in longLine
  Text longLine;             // a line that does not lie whole in the buffer
  Text working;              // the whole working form, built for "MESSAGES" lines only
  DateKeyReader dateKeys;
  while (files.readLineView(log, rawLine, longLine)) {
    const std::string_view trimmed = trimBoth(rawLine);
    const WorkingHead workingHead(trimmed);
    const std::string_view head = workingHead.view();
    const KeyText keyText(head);
    const Single dateKey = dateKeys.valueOf(keyText.view());

    if (dateKey > 1) {
      if (state.startKey == 0) {
        if (olderThanWindow(keyText.view(), days, console)) {
          state.skipping = true;
          console.printText(".", PrintEnding::noLineEnd);
          continue;
        }
        state.skipping = false;
        state.startKey = dateKey;
        state.startText = leftPart(rawLine, dateTextLength);
      }
      if (dateKey != state.lastKey) state.dayCount += 1;
      state.lastKey = dateKey;
      state.endText = leftPart(rawLine, dateTextLength);
      drawStatusHeader(state, rawLine, console);
      state.headerShown = true;
    }
    if (state.skipping) continue;

    if (!state.headerShown) console.printText(rawLine, PrintEnding::lineEnd);
    state.headerShown = false;

    if (textEquals(head, "MESSAGES")) {
      upperCaseInto(trimmed, working);
      const int exportedPos = findText(working, "EXPORTED :");
      if (exportedPos > 0) tallyExportLine(working, exportedPos, table, state);
    }
    if (isStopKey(console.pollKey())) break;
  }
  files.closeFile(log);
}

}  // namespace quorvex
