// The console's rules on a screen model, written once for any model with
// the operations of ScreenModel: characters and their controls, the line
// end and the window's scrolling, the item rule that never breaks an item
// that fits, the 14-column zones, clearing and the window. The program
// instantiates them on its string model (screen_output.cpp); the tests also
// instantiate them on the plain cells and compare the two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

#include "basic/byte_scan.hpp"
#include "console_output.hpp"
#include "screen_codes.hpp"

namespace quorvex {

inline constexpr int tabWidth = 8;

template <class Model>
ScreenOutputOn<Model>::ScreenOutputOn(int rows, int cursorRow, int cursorColumn,
                                      ScreenPainter* painter)
    : screen_(rows, 80), painter_(painter) {
  screen_.printRow = std::clamp(cursorRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(cursorColumn, 1, screen_.columns);
}

// At the first operation that shows something, the painter takes over the
// display, and a cursor on the last row moves up into the window, which
// scrolls by one row to make room.
template <class Model>
void ScreenOutputOn<Model>::touch() {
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

template <class Model>
void ScreenOutputOn<Model>::drawn() {
  if (painter_ != nullptr) painter_->noteChange(screen_);
}

template <class Model>
void ScreenOutputOn<Model>::scrollWindow() {
  screen_.scrollUp(screen_.windowTop, screen_.windowBottom, 1, screen_.attribute);
  if (painter_ != nullptr) painter_->noteScroll(screen_.windowTop, screen_.windowBottom, 1);
}

template <class Model>
void ScreenOutputOn<Model>::newLine() {
  screen_.printColumn = 1;
  if (screen_.printRow == screen_.windowBottom || screen_.printRow == screen_.rows) {
    scrollWindow();
    screen_.printRow = screen_.windowBottom;
  } else {
    ++screen_.printRow;
  }
}

template <class Model>
void ScreenOutputOn<Model>::clearWindow() {
  if (painter_ != nullptr) painter_->clearing(screen_, screen_.windowTop, screen_.windowBottom);
  for (int row = screen_.windowTop; row <= screen_.windowBottom; ++row)
    screen_.clearRow(row, screen_.attribute);
  screen_.clearRow(screen_.rows, screen_.attribute);
  screen_.printRow = screen_.windowTop;
  screen_.printColumn = 1;
}

template <class Model>
void ScreenOutputOn<Model>::putGlyph(std::uint8_t code) {
  if (screen_.printColumn > screen_.columns) newLine();
  const char glyph = static_cast<char>(code);
  screen_.writeCodes(screen_.printRow, screen_.printColumn, &glyph, 1, screen_.attribute);
  ++screen_.printColumn;
}

template <class Model>
void ScreenOutputOn<Model>::putCode(std::uint8_t code) {
  if (!controlCodes[code]) {
    putGlyph(code);
    return;
  }
  Model& s = screen_;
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

// The character rule for a whole string: runs of glyphs are copied into the
// row at once, controls are handled one by one.
template <class Model>
void ScreenOutputOn<Model>::putText(std::string_view text) {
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
    // The run ends at the first control. Every control is below 32, so only
    // the bytes below 32 need a look in the table.
    const char* q = findByteBelow32(p, stop);
    while (q != stop && !controlCodes[codeOf(*q)]) q = findByteBelow32(q + 1, stop);
    const auto count = static_cast<std::size_t>(q - p);
    screen_.writeCodes(screen_.printRow, screen_.printColumn, p, count, screen_.attribute);
    screen_.printColumn += static_cast<int>(count);
    p = q;
  }
}

template <class Model>
void ScreenOutputOn<Model>::printItem(std::string_view text, PrintEnding ending) {
  touch();
  // The echo of a log line (glyphs only, at most a row, from column 1)
  // takes a short path.
  if (ending == PrintEnding::lineEnd && screen_.printColumn == 1 &&
      static_cast<long>(text.size()) <= screen_.columns &&
      !holdsByteBelow32(text.data(), text.data() + text.size())) {
    screen_.writeCodes(screen_.printRow, 1, text.data(), text.size(), screen_.attribute);
    newLine();
    drawn();
    return;
  }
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

template <class Model>
void ScreenOutputOn<Model>::clearScreen() {
  touch();
  clearWindow();
  drawn();
}

template <class Model>
void ScreenOutputOn<Model>::setTextWindow(int top, int bottom) {
  touch();
  screen_.windowTop = top;
  screen_.windowBottom = bottom;
  screen_.printRow = top;
  screen_.printColumn = 1;
  drawn();
}

template <class Model>
void ScreenOutputOn<Model>::setAttribute(std::uint8_t attribute) {
  touch();
  screen_.attribute = attribute;
  drawn();
}

template <class Model>
void ScreenOutputOn<Model>::reportLine(std::string_view line) {
  touch();
  newLine();
  putText(line);
  newLine();
  drawn();
}

template <class Model>
void ScreenOutputOn<Model>::closingLine(std::string_view text, std::chrono::milliseconds pause) {
  touch();
  newLine();
  putText(text);
  // The line must be seen during the pause.
  if (painter_ != nullptr) painter_->finish(screen_);
  std::this_thread::sleep_for(pause);
  newLine();
  drawn();
}

template <class Model>
void ScreenOutputOn<Model>::finish() {
  if (painter_ != nullptr && touched_) painter_->finish(screen_);
}

}  // namespace quorvex
