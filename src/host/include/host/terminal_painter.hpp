// Draws the screen model on a terminal that understands the usual ANSI
// sequences. Each written cell is sent as its code page 437 glyph in UTF-8,
// with one of sixteen colours and blink, and only the cells that changed
// since the last drawing are sent. The window's scrolling is mirrored by the
// terminal's scrolling region, so that rows the program never wrote keep
// what the terminal showed there. The first clear scrolls the rows that
// hold the terminal's own lines (those down to the print position) up into
// its history instead of blanking them, and every clear blanks the columns
// of a wider terminal past the model's. Drawing is deferred: the model may
// change many times between two drawings, and a drawing happens when a
// change arrives after the interval has passed (and at the end), so that
// the terminal does not hold a fast scan back.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.hpp"

namespace quorvex {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class TerminalPainter final : public ScreenPainter {
 public:
  // Asks the terminal where its cursor is (row and column, 1-based);
  // nullopt when it did not answer in time.
  using CursorAnswer = std::function<std::optional<std::pair<int, int>>()>;

  TerminalPainter(ByteSink& out, TerminalSize size, CursorAnswer askCursor,
                  std::chrono::milliseconds interval = std::chrono::milliseconds(40));

  void start(ScreenLayout& layout) override;
  void clearing(const ScreenModel& screen, int top, int bottom) override;
  void bell() override;
  void finish(const ScreenModel& screen) override;

  bool started() const { return started_; }

  // A flag that a signal handler sets when what the terminal shows can no
  // longer be trusted (after a stop). The next drawing then sends every
  // written cell again and assumes nothing about the terminal's state.
  void watchRepaintFlag(volatile std::sig_atomic_t* flag) { repaintFlag_ = flag; }

 private:
  void changed(const ScreenModel& screen) override;
  void scrollsEnded() override;

  void draw(const ScreenModel& screen);
  void emitScroll();
  void keepHistory(const ScreenModel& screen);
  void blankBeyondModel(const ScreenModel& screen);
  void moveTo(int row, int column);
  void useAttribute(std::uint8_t attribute);
  void setRegion(int top, int bottom);
  ScreenCell& shown(int row, int column) {
    const int index = (row - 1) * size_.columns + (column - 1);
    return shown_[static_cast<std::size_t>(index)];
  }
  void send();

  void forgetShownPicture();

  ByteSink& out_;
  volatile std::sig_atomic_t* repaintFlag_ = nullptr;
  TerminalSize size_;
  CursorAnswer askCursor_;
  long intervalMs_;
  long lastDrawMs_ = 0;
  long lastLookMs_ = 0;
  int skipStep_ = 0;
  bool started_ = false;
  bool historyKept_ = false;
  // Terminal rows cleared since the last drawing whose columns past the
  // model's still need blanking (only on a terminal wider than the model).
  std::vector<bool> blankPastModel_;
  // What the terminal shows in each of its cells, as far as the program drew
  // it; written is false for a cell the program has not drawn (or that was
  // scrolled in since).
  std::vector<ScreenCell> shown_;
  std::vector<ScreenCell> rowCells_;  // the model's row being drawn
  int regionTop_ = 0;                 // 0 for the whole screen
  int regionBottom_ = 0;
  int cursorRow_ = 0;  // 0 when unknown
  int cursorColumn_ = 0;
  int attribute_ = -1;  // -1 when unknown; -2 for the terminal's own, after a reset
  std::string bytes_;
};

}  // namespace quorvex
