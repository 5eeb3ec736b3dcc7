// The terminal painter: turns the screen model into ANSI sequences.
#include "host/terminal_painter.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "basic/cp437.hpp"

namespace quorvex {

namespace {

// attribute_ after "reset attributes": a known state that matches no PC
// attribute.
constexpr int defaultAttributes = -2;

// Maps the PC's colour indexes (blue is 1, red 4) to ANSI's (red is 1, blue 4).
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void appendNumber(std::string& out, int value) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// A control sequence with two parameters: CSI first ; second final.
void appendSequence(std::string& out, int first, int second, char final) {
  out += "\x1b[";
  appendNumber(out, first);
  out += ';';
  appendNumber(out, second);
  out += final;
}

}  // namespace

TerminalPainter::TerminalPainter(ByteSink& out, TerminalSize size, CursorAnswer askCursor,
                                 std::chrono::milliseconds interval)
    : out_(out),
      size_(size),
      askCursor_(std::move(askCursor)),
      intervalMs_(static_cast<long>(interval.count())) {
  bytes_.reserve(1 << 16);
}

void TerminalPainter::start(ScreenLayout& screen) {
  started_ = true;
  shown_.assign(static_cast<std::size_t>(size_.rows) * static_cast<std::size_t>(size_.columns),
                ScreenCell{});
  blankPastModel_.assign(static_cast<std::size_t>(size_.rows), false);
  std::optional<std::pair<int, int>> answer;
  if (askCursor_) answer = askCursor_();
  if (answer) {
    screen.printRow = std::clamp(answer->first, 1, screen.rows);
    screen.printColumn = std::clamp(answer->second, 1, screen.columns);
    cursorRow_ = answer->first;
    cursorColumn_ = answer->second;
  } else {
    screen.printRow = screen.rows;
    screen.printColumn = 1;
  }
  lastDrawMs_ = nowMs();
}

void TerminalPainter::scrollsEnded() {
  emitScroll();
}

void TerminalPainter::clearing(const ScreenModel& screen, int top, int bottom) {
  if (!historyKept_) {
    historyKept_ = true;
    keepHistory(screen);
  }
  if (size_.columns <= screen.columns) return;
  for (int row = top; row <= std::min(bottom, size_.rows); ++row) {
    blankPastModel_[static_cast<std::size_t>(row - 1)] = true;
  }
  if (screen.rows <= size_.rows) blankPastModel_[static_cast<std::size_t>(screen.rows - 1)] = true;
}

// Before the first clear, the rows down to the print position (the shell's
// lines, and anything printed before the clear) scroll off the top of the
// whole screen, which puts them into the terminal's history. Rows below the
// print position are taken to be empty. When nothing has been written yet,
// a pending scroll of a window at the top joins that whole-screen scroll,
// because not every terminal keeps the rows that leave a scrolling region;
// otherwise what was written is drawn first.
void TerminalPainter::keepHistory(const ScreenModel& screen) {
  const bool anyWritten = screen.anyWritten();
  int count = screen.printColumn > 1 ? screen.printRow : screen.printRow - 1;
  Scroll& pending = pendingScroll();
  if (!anyWritten && pending.count > 0 && pending.top == 1) {
    count += pending.count;
    pending = Scroll{};
  } else {
    draw(screen);
  }
  count = std::min(count, size_.rows);
  if (count <= 0) return;
  setRegion(0, 0);
  moveTo(size_.rows, 1);
  for (int i = 0; i < count; ++i) {
    bytes_ += "\033D";
  }
  std::fill(shown_.begin(), shown_.end(), ScreenCell{});
}

// Erases the columns past the model's to the end of each cleared row, in
// the terminal's own attributes.
void TerminalPainter::blankBeyondModel(const ScreenModel& screen) {
  for (int row = 1; row <= size_.rows; ++row) {
    if (!blankPastModel_[static_cast<std::size_t>(row - 1)]) continue;
    blankPastModel_[static_cast<std::size_t>(row - 1)] = false;
    moveTo(row, screen.columns + 1);
    if (attribute_ != defaultAttributes) {
      bytes_ += "\x1b[0m";
      attribute_ = defaultAttributes;
    }
    bytes_ += "\x1b[K";
  }
}

// Sets the scrolling region to rows top..bottom; 0, 0 is the whole screen.
void TerminalPainter::setRegion(int top, int bottom) {
  if (top == regionTop_ && bottom == regionBottom_) return;
  if (top == 0) {
    bytes_ += "\x1b[r";
  } else {
    appendSequence(bytes_, top, bottom, 'r');
  }
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorRow_ = 0;  // the terminal puts its cursor home
}

// Sends the scrolls since the last drawing in one go: the terminal's rows
// move as the model's did, and shown_ moves with them.
void TerminalPainter::emitScroll() {
  Scroll& pending = pendingScroll();
  const int top = pending.top;
  const int bottom = std::min(pending.bottom, size_.rows);
  const int count = std::min(pending.count, bottom - top + 1);
  pending = Scroll{};
  if (top > bottom || count <= 0) return;
  setRegion(top, bottom);
  moveTo(bottom, 1);
  for (int i = 0; i < count; ++i) {
    bytes_ += "\033D";  // index: on the region's bottom row, scrolls it up
  }
  const auto width = static_cast<std::ptrdiff_t>(size_.columns);
  auto first = shown_.begin() + (top - 1) * width;
  auto last = shown_.begin() + bottom * width;
  std::move(first + count * width, last, first);
  std::fill(last - count * width, last, ScreenCell{' ', 7, false});
}

void TerminalPainter::moveTo(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  appendSequence(bytes_, row, column, 'H');
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalPainter::useAttribute(std::uint8_t attribute) {
  if (attribute == attribute_) return;
  attribute_ = attribute;
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  bytes_ += (attribute & 128) != 0 ? "\x1b[0;5;" : "\x1b[0;";
  appendNumber(bytes_, foreground < 8 ? 30 + ansiColour[static_cast<std::size_t>(foreground)]
                                      : 90 + ansiColour[static_cast<std::size_t>(foreground - 8)]);
  bytes_ += ';';
  appendNumber(bytes_, 40 + ansiColour[static_cast<std::size_t>(background)]);
  bytes_ += 'm';
}

void TerminalPainter::forgetShownPicture() {
  pendingScroll() = Scroll{};
  std::fill(shown_.begin(), shown_.end(), ScreenCell{});
  bytes_ += "\x1b[r";  // the whole screen scrolls; the cursor goes home
  regionTop_ = regionBottom_ = 0;
  attribute_ = -1;
  cursorRow_ = 0;
}

void TerminalPainter::draw(const ScreenModel& screen) {
  if (repaintFlag_ != nullptr && *repaintFlag_ != 0) {
    *repaintFlag_ = 0;
    forgetShownPicture();
  }
  emitScroll();
  blankBeyondModel(screen);
  const int rows = std::min(screen.rows, size_.rows);
  const int columns = std::min(screen.columns, size_.columns);
  rowCells_.resize(static_cast<std::size_t>(screen.columns));
  for (int row = 1; row <= rows; ++row) {
    screen.rowInto(row, rowCells_.data());
    const ScreenCell* cells = rowCells_.data();
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = cells[column - 1];
      if (!cell.written) continue;
      ScreenCell& seen = shown(row, column);
      if (seen == cell) continue;
      moveTo(row, column);
      useAttribute(cell.attribute);
      bytes_ += cp437Glyph(cell.code);
      seen = cell;
      // After the terminal's last column the cursor waits to wrap, so its
      // row is no longer known.
      cursorColumn_ = column + 1;
      if (column == size_.columns) cursorRow_ = 0;
    }
  }
  const int printColumn = std::min(screen.printColumn, screen.columns);
  if (screen.printRow <= size_.rows) moveTo(screen.printRow, std::min(printColumn, size_.columns));
  send();
  lastDrawMs_ = nowMs();
}

// A fast scan changes the model far more often than the coarse clock ticks.
// While the clock has not moved between two reads, it is read less and less
// often (down to every 64th change); after a slow change it is always read.
void TerminalPainter::changed(const ScreenModel& screen) {
  const long now = nowMs();
  if (now == lastLookMs_) {
    skipStep_ = std::min(skipStep_ * 2 + 1, 63);
  } else {
    skipStep_ = 0;
  }
  lastLookMs_ = now;
  passChanges(skipStep_);
  if (now - lastDrawMs_ >= intervalMs_) draw(screen);
}

void TerminalPainter::bell() {
  bytes_ += '\a';
}

void TerminalPainter::finish(const ScreenModel& screen) {
  if (!started_) return;
  draw(screen);
  // Restore the whole screen as the scrolling region and the terminal's
  // own attributes; leave the cursor at the print position.
  if (regionTop_ != 0) {
    bytes_ += "\x1b[r";
    regionTop_ = regionBottom_ = 0;
    cursorRow_ = 0;
  }
  const int row = std::min(screen.printRow, size_.rows);
  moveTo(row, std::min({screen.printColumn, screen.columns, size_.columns}));
  bytes_ += "\x1b[0m";
  attribute_ = -1;
  send();
}

void TerminalPainter::send() {
  if (bytes_.empty()) return;
  out_.write(bytes_);
  out_.flush();
  bytes_.clear();
}

}  // namespace quorvex
