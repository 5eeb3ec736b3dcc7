// The model of the PC text screen: a character code and an attribute byte per
// cell, the print position, the scrolling window and the attribute. Every
// console rule acts on this model; drawing it on a terminal is separate.
//
// It comes in two forms with the same operations. ScreenState holds the
// cells themselves: it is the snapshot that the console hands out, and the
// plain form of the model. TextScreen keeps each row as the character codes
// printed on it from column 1 in one attribute, followed by blanks cleared
// in another, and builds the cells only when they are asked for: a scan
// prints, scrolls and clears once per log line, while the cells are needed
// only once per drawing. Both forms reach their rows through a row table,
// so that scrolling a window moves row indexes rather than rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "basic/byte_scan.hpp"

namespace quorvex {

struct ScreenCell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  bool written = false;     // the program has written this cell
  std::uint8_t unused = 0;  // pads the cell to four bytes, so rows fill and copy as words

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The model without its cells: the size, the print position, the window
// and the current attribute.
struct ScreenLayout {
  int rows = 25;
  int columns = 80;
  int printRow = 1;     // 1-based
  int printColumn = 1;  // may be columns + 1, past the end of the row
  int windowTop = 1;
  int windowBottom = 24;
  std::uint8_t attribute = 7;

 protected:
  // Sets the size of a fresh screen, with the window on rows 1 to rows - 1.
  void resizeLayout(int rowCount, int columnCount) {
    rows = rowCount;
    columns = columnCount;
    windowTop = 1;
    windowBottom = rows > 1 ? rows - 1 : 1;
  }
};

// What a painter reads of the model: the layout, and the cells of a row,
// which TextScreen builds only when asked.
class ScreenModel : public ScreenLayout {
 public:
  virtual ~ScreenModel() = default;
  // The cells of one row, columns 1 to columns, into `cells`.
  virtual void rowInto(int row, ScreenCell* cells) const = 0;
  // Whether the program has written any cell.
  virtual bool anyWritten() const = 0;

 protected:
  ScreenModel() = default;
  ScreenModel(const ScreenModel&) = default;
  ScreenModel& operator=(const ScreenModel&) = default;
  ScreenModel(ScreenModel&&) = default;
  ScreenModel& operator=(ScreenModel&&) = default;
};

struct ScreenState final : ScreenModel {
  explicit ScreenState(int rowCount = 25, int columnCount = 80) { resize(rowCount, columnCount); }

  // A fresh screen of that size: nothing written, window rows 1 to rows - 1.
  void resize(int rowCount, int columnCount) {
    resizeLayout(rowCount, columnCount);
    cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), ScreenCell{});
    blankRow_.clear();
    rowStart_.resize(static_cast<std::size_t>(rows));
    std::iota(rowStart_.begin(), rowStart_.end(), 0);
    for (auto& start : rowStart_) start *= columns;
  }

  ScreenCell& at(int row, int column) { return cells_[indexOf(row, column)]; }
  const ScreenCell& at(int row, int column) const { return cells_[indexOf(row, column)]; }
  // The cells of one row, columns 1 to columns in order.
  ScreenCell* rowCells(int row) { return &at(row, 1); }
  const ScreenCell* rowCells(int row) const { return &at(row, 1); }

  void rowInto(int row, ScreenCell* cells) const override {
    std::memcpy(cells, rowCells(row), static_cast<std::size_t>(columns) * sizeof(ScreenCell));
  }
  bool anyWritten() const override {
    return std::any_of(cells_.begin(), cells_.end(),
                       [](const ScreenCell& cell) { return cell.written; });
  }

  // The character codes of one row, for the tests that look at the model.
  std::string rowText(int row) const {
    std::string text;
    const ScreenCell* cells = rowCells(row);
    for (int c = 0; c < columns; ++c) text.push_back(static_cast<char>(cells[c].code));
    return text;
  }

  // Writes `count` glyph codes from (row, column) on; they all fit in the row.
  void writeCodes(int row, int column, const char* codes, std::size_t count,
                  std::uint8_t withAttribute) {
    // Each code widened into its cell: code, attribute, written, 0.
    static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, code) == 0 &&
                  offsetof(ScreenCell, attribute) == 1 && offsetof(ScreenCell, written) == 2);
    widenCodes(codes, count, CellTail{withAttribute, 1, 0}, &at(row, column));
  }
  // Fills the row with blanks in the given attribute, marked as written.
  void clearRow(int row, std::uint8_t withAttribute) {
    if (blankRow_.empty() || blankRow_.front().attribute != withAttribute)
      blankRow_.assign(static_cast<std::size_t>(columns), ScreenCell{' ', withAttribute, true});
    std::memcpy(rowCells(row), blankRow_.data(), blankRow_.size() * sizeof(ScreenCell));
  }
  // Moves rows top..bottom up by count rows; the rows that come in at the
  // bottom are cleared in the given attribute.
  void scrollUp(int top, int bottom, int count, std::uint8_t withAttribute) {
    count = std::min(count, bottom - top + 1);
    rotateRows(rowStart_, top, bottom, count);
    for (int row = bottom - count + 1; row <= bottom; ++row) clearRow(row, withAttribute);
  }

  // Rotates rows top..bottom of a row table up by count rows: the rows that
  // leave at the top come back in at the bottom.
  static void rotateRows(std::vector<int>& table, int top, int bottom, int count) {
    const int height = bottom - top + 1;
    auto first = table.begin() + (top - 1);
    if (count == 1) {
      // The common case: a scan scrolls by one row per line.
      const int lost = *first;
      std::copy(first + 1, first + height, first);
      first[height - 1] = lost;
    } else {
      std::rotate(first, first + count, first + height);
    }
  }

 private:
  std::size_t indexOf(int row, int column) const {
    return static_cast<std::size_t>(rowStart_[static_cast<std::size_t>(row - 1)]) +
           static_cast<std::size_t>(column - 1);
  }

  std::vector<ScreenCell> cells_;
  std::vector<int> rowStart_;         // where each row's cells begin in cells_
  std::vector<ScreenCell> blankRow_;  // a cleared row in the last attribute used
};

// The model with each row kept as a string of character codes. A row is the
// codes of columns 1 to length in one attribute, then blanks in the
// attribute of its latest clear (or cells never written). A write that this
// cannot represent (a gap after the codes, or another attribute beside
// them) turns that row into cells until it is cleared again.
class TextScreen final : public ScreenModel {
 public:
  explicit TextScreen(int rowCount = 25, int columnCount = 80) { resize(rowCount, columnCount); }

  void resize(int rowCount, int columnCount) {
    resizeLayout(rowCount, columnCount);
    const auto count = static_cast<std::size_t>(rows);
    lines_.assign(count, Line{});
    codes_.assign(count * static_cast<std::size_t>(columns), ' ');
    cells_.assign(count * static_cast<std::size_t>(columns), ScreenCell{});
    slotOf_.resize(count);
    std::iota(slotOf_.begin(), slotOf_.end(), 0);
    ring_.assign(2 * count, 0);
    ringTop_ = 0;
    ringHeight_ = 0;
    ringStart_ = 0;
  }

  void writeCodes(int row, int column, const char* codes, std::size_t count,
                  std::uint8_t withAttribute) {
    if (count == 0) return;
    const int slot = slotOf(row);
    Line& line = lines_[static_cast<std::size_t>(slot)];
    const auto offset = static_cast<std::size_t>(column - 1);
    if (!line.asCells && offset <= line.length &&
        (withAttribute == line.textAttribute || (line.length == 0 && offset == 0))) {
      std::memcpy(slotCodes(slot) + offset, codes, count);
      line.length = std::max(line.length, offset + count);
      line.textAttribute = withAttribute;
      return;
    }
    writeCells(slot, offset, codes, count, withAttribute);
  }
  void clearRow(int row, std::uint8_t withAttribute) {
    lines_[static_cast<std::size_t>(slotOf(row))] =
        Line{0, withAttribute, withAttribute, true, false};
  }
  void scrollUp(int top, int bottom, int count, std::uint8_t withAttribute) {
    const int height = bottom - top + 1;
    count = std::min(count, height);
    if (count == 1 && top == ringTop_ && height == ringHeight_) {
      // The echo window scrolls as a ring: its top slot moves to the bottom.
      const std::size_t first = ringStart_;
      ring_[first + static_cast<std::size_t>(height)] = ring_[first];
      if (++ringStart_ == static_cast<std::size_t>(height)) {
        std::copy(ring_.begin() + height, ring_.begin() + std::ptrdiff_t{2} * height,
                  ring_.begin());
        ringStart_ = 0;
      }
    } else {
      scrollRowTable(top, bottom, count);
    }
    for (int row = bottom - count + 1; row <= bottom; ++row) clearRow(row, withAttribute);
  }

  void rowInto(int row, ScreenCell* cells) const override {
    const int slot = slotOf(row);
    if (lines_[static_cast<std::size_t>(slot)].asCells) {
      std::memcpy(cells, slotCells(slot), static_cast<std::size_t>(columns) * sizeof(ScreenCell));
    } else {
      buildCells(slot, cells);
    }
  }
  bool anyWritten() const override {
    for (std::size_t slot = 0; slot < lines_.size(); ++slot) {
      const Line& line = lines_[slot];
      if (!line.asCells && (line.length > 0 || line.blankWritten)) return true;
      if (line.asCells) {
        const ScreenCell* cells = slotCells(static_cast<int>(slot));
        if (std::any_of(cells, cells + columns,
                        [](const ScreenCell& cell) { return cell.written; }))
          return true;
      }
    }
    return false;
  }

  // The whole model as cells.
  ScreenState cells() const {
    ScreenState state(rows, columns);
    static_cast<ScreenLayout&>(state) = *this;
    for (int row = 1; row <= rows; ++row) rowInto(row, state.rowCells(row));
    return state;
  }

 private:
  struct Line {
    std::size_t length = 0;  // columns 1 to length hold codes_ in textAttribute
    std::uint8_t textAttribute = 7;
    std::uint8_t blankAttribute = 7;  // the cells past the codes
    bool blankWritten = false;        // false: cells the program never wrote
    bool asCells = false;             // the row is held in cells_ instead
  };

  int slotOf(int row) const {
    const auto inRing = static_cast<unsigned>(row - ringTop_);
    if (inRing < static_cast<unsigned>(ringHeight_)) return ring_[ringStart_ + inRing];
    return slotOf_[static_cast<std::size_t>(row - 1)];
  }
  // The rows of the window that scrolls line by line form a ring: ring_
  // holds their slots in order from ringStart_, with room for a second lap
  // behind them. A scroll appends the top slot after the bottom one and
  // advances the start; once per lap the ring is copied back to the front.
  void startRing(int top, int height) {
    std::copy_n(slotOf_.begin() + (top - 1), height, ring_.begin());
    ringTop_ = top;
    ringHeight_ = height;
    ringStart_ = 0;
  }
  // Scrolls another window, or by several rows, through the row table; a
  // window scrolled by one row becomes the ring. Kept out of line so that
  // the ring's scroll is inlined.
  [[gnu::noinline]] void scrollRowTable(int top, int bottom, int count) {
    foldRing();
    ScreenState::rotateRows(slotOf_, top, bottom, count);
    if (count == 1) startRing(top, bottom - top + 1);
  }
  // Copies the ring's order back into the row table.
  void foldRing() {
    if (ringHeight_ == 0) return;
    std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(ringStart_), ringHeight_,
                slotOf_.begin() + (ringTop_ - 1));
    ringHeight_ = 0;
  }
  std::size_t start(int slot) const {
    return static_cast<std::size_t>(slot) * static_cast<std::size_t>(columns);
  }
  char* slotCodes(int slot) { return codes_.data() + start(slot); }
  const char* slotCodes(int slot) const { return codes_.data() + start(slot); }
  ScreenCell* slotCells(int slot) { return cells_.data() + start(slot); }
  const ScreenCell* slotCells(int slot) const { return cells_.data() + start(slot); }

  // A write that the row's codes cannot represent: the row becomes cells.
  // Kept out of line so that the common write is inlined where it is made.
  [[gnu::noinline]] void writeCells(int slot, std::size_t offset, const char* codes,
                                    std::size_t count, std::uint8_t withAttribute) {
    Line& line = lines_[static_cast<std::size_t>(slot)];
    if (!line.asCells) {
      buildCells(slot, slotCells(slot));
      line.asCells = true;
    }
    widenCodes(codes, count, CellTail{withAttribute, 1, 0}, slotCells(slot) + offset);
  }
  // Builds the cells of a row kept as codes.
  void buildCells(int slot, ScreenCell* cells) const {
    const Line& line = lines_[static_cast<std::size_t>(slot)];
    widenCodes(slotCodes(slot), line.length, CellTail{line.textAttribute, 1, 0}, cells);
    std::fill(cells + line.length, cells + columns,
              ScreenCell{' ', line.blankAttribute, line.blankWritten});
  }

  std::vector<Line> lines_;        // by slot
  std::vector<char> codes_;        // `columns` codes per slot
  std::vector<ScreenCell> cells_;  // `columns` cells per slot, for the rows held as cells
  std::vector<int> slotOf_;        // the slot that shows each row outside the ring
  std::vector<int> ring_;
  int ringTop_ = 0;
  int ringHeight_ = 0;  // 0: no ring
  std::size_t ringStart_ = 0;
};

}  // namespace quorvex
