// The console rules on the screen model: the character rule with its
// controls, the line end and the window's scrolling, the item rule that
// never breaks an item that fits, the 14-column zones, clearing and the
// window.
#include <algorithm>
#include <cstddef>
#include <thread>

#include "basic/byte_scan.hpp"
#include "console_output.hpp"
#include "screen_codes.hpp"

namespace quorvex {
namespace {

constexpr int tabWidth = 8;

}  // namespace

ScreenOutput::ScreenOutput(int rows, int cursorRow, int cursorColumn, ScreenPainter* painter)
    : screen_(rows, 80), painter_(painter) {
  screen_.printRow = std::clamp(cursorRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(cursorColumn, 1, screen_.columns);
}

// The first operation that shows something: the painter takes the display
// over, and a cursor on the last row moves up into the window, which scrolls
// by one row to make room.
void ScreenOutput::touch() {
  if (touched_) return;
  touched_ = true;
  if (painter_ != nullptr) painter_->start(screen_);
  screen_.printRow = std::clamp(screen_.printRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(screen_.printColumn, 1, screen_.columns);
  if (screen_.rows > 1 && screen_.printRow == screen_.rows) {
    screen_.printRow = screen_.rows - 1;
    scrollWindow();
  }
}

void ScreenOutput::drawn() {
  if (painter_ != nullptr) painter_->changed(screen_);
}

void ScreenOutput::scrollWindow() {
  screen_.scrollUp(screen_.windowTop, screen_.windowBottom, 1, screen_.attribute);
  if (painter_ != nullptr) painter_->scrolled(screen_, screen_.windowTop, screen_.windowBottom, 1);
}

void ScreenOutput::newLine() {
  screen_.printColumn = 1;
  if (screen_.printRow == screen_.windowBottom || screen_.printRow == screen_.rows) {
    scrollWindow();
    screen_.printRow = screen_.windowBottom;
  } else {
    ++screen_.printRow;
  }
}

void ScreenOutput::clearWindow() {
  if (painter_ != nullptr) painter_->clearing(screen_, screen_.windowTop, screen_.windowBottom);
  for (int row = screen_.windowTop; row <= screen_.windowBottom; ++row)
    screen_.clearRow(row, screen_.attribute);
  screen_.clearRow(screen_.rows, screen_.attribute);
  screen_.printRow = screen_.windowTop;
  screen_.printColumn = 1;
}

void ScreenOutput::putGlyph(std::uint8_t code) {
  if (screen_.printColumn > screen_.columns) newLine();
  ScreenCell& cell = screen_.at(screen_.printRow, screen_.printColumn);
  cell.code = code;
  cell.attribute = screen_.attribute;
  cell.written = true;
  ++screen_.printColumn;
}

void ScreenOutput::putCode(std::uint8_t code) {
  if (!controlCodes[code]) {
    putGlyph(code);
    return;
  }
  ScreenState& s = screen_;
  auto insideWindow = [&s](int row) { return row >= s.windowTop && row <= s.windowBottom; };
  switch (code) {
    case bellCode:
      if (painter_ != nullptr) painter_->bell();
      break;
    case tabCode:
      do putGlyph(' ');
      while ((s.printColumn - 1) % tabWidth != 0);
      break;
    case lineFeedCode:
    case returnCode:
      newLine();
      break;
    case homeCode:
      s.printRow = s.windowTop;
      s.printColumn = 1;
      break;
    case formFeedCode:
      clearWindow();
      break;
    case rightCode:
      if (s.printColumn < s.columns) {
        ++s.printColumn;
      } else if (insideWindow(s.printRow + 1)) {
        ++s.printRow;
        s.printColumn = 1;
      }
      break;
    case leftCode:
      if (s.printColumn > 1) {
        s.printColumn = std::min(s.printColumn, s.columns + 1) - 1;
      } else if (insideWindow(s.printRow - 1)) {
        --s.printRow;
        s.printColumn = s.columns;
      }
      break;
    case upCode:
      if (insideWindow(s.printRow - 1)) --s.printRow;
      break;
    case downCode:
      if (insideWindow(s.printRow + 1)) ++s.printRow;
      break;
    default:
      break;
  }
}

// The character rule for a whole text: runs of glyphs are copied into the
// row at once, controls one by one.
void ScreenOutput::putText(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    if (controlCodes[codeOf(*p)]) {
      putCode(codeOf(*p++));
      continue;
    }
    if (screen_.printColumn > screen_.columns) newLine();
    // Glyphs up to the next control or the end of the row, in one go.
    const std::ptrdiff_t room = screen_.columns - screen_.printColumn + 1;
    const char* const stop = p + std::min(room, end - p);
    // The run ends at the first control; every control is below 32, so
    // only the bytes below 32 are looked up.
    const char* q = findByteBelow32(p, stop);
    while (q != stop && !controlCodes[codeOf(*q)]) q = findByteBelow32(q + 1, stop);
    const auto count = static_cast<std::size_t>(q - p);
    // Each code widened into its cell: code, attribute, written, 0.
    static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, code) == 0 &&
                  offsetof(ScreenCell, attribute) == 1 && offsetof(ScreenCell, written) == 2);
    widenCodes(p, count, CellTail{screen_.attribute, 1, 0},
               &screen_.at(screen_.printRow, screen_.printColumn));
    screen_.printColumn += static_cast<int>(count);
    p = q;
  }
}

void ScreenOutput::printItem(std::string_view text, PrintEnding ending) {
  touch();
  if (itemStartsNewRow(text.size(), screen_.printColumn - 1, screen_.columns)) newLine();
  putText(text);
  switch (ending) {
    case PrintEnding::noLineEnd:
      break;
    case PrintEnding::lineEnd:
      newLine();
      break;
    case PrintEnding::nextZone: {
      const ZoneStep step = nextZoneStep(screen_.printColumn - 1, screen_.columns);
      if (step.newRow) newLine();
      for (int i = 0; i < step.blanks; ++i) putGlyph(' ');
      break;
    }
  }
  drawn();
}

void ScreenOutput::clearScreen() {
  touch();
  clearWindow();
  drawn();
}

void ScreenOutput::setTextWindow(int top, int bottom) {
  touch();
  screen_.windowTop = top;
  screen_.windowBottom = bottom;
  screen_.printRow = top;
  screen_.printColumn = 1;
  drawn();
}

void ScreenOutput::setAttribute(std::uint8_t attribute) {
  touch();
  screen_.attribute = attribute;
  drawn();
}

void ScreenOutput::reportLine(std::string_view line) {
  touch();
  newLine();
  putText(line);
  newLine();
  drawn();
}

void ScreenOutput::closingLine(std::string_view text, std::chrono::milliseconds pause) {
  touch();
  newLine();
  putText(text);
  // The line must be seen during the pause.
  if (painter_ != nullptr) painter_->finish(screen_);
  std::this_thread::sleep_for(pause);
  newLine();
  drawn();
}

void ScreenOutput::finish() {
  if (painter_ != nullptr && touched_) painter_->finish(screen_);
}

}  // namespace quorvex
