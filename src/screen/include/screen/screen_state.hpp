// The model of the PC text screen: a character code and an attribute byte per
// cell, the print position, the scrolling window and the attribute. Every
// console rule acts on this model; drawing it on a terminal is separate.
// Rows are reached through a row table, so that scrolling a window moves row
// numbers rather than cells: a scan scrolls once per log line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace quorvex {

struct ScreenCell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  bool written = false;     // the program has put something here
  std::uint8_t unused = 0;  // four bytes a cell: rows fill and copy as words

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct ScreenState {
  explicit ScreenState(int rowCount = 25, int columnCount = 80) { resize(rowCount, columnCount); }

  int rows = 25;
  int columns = 80;
  int printRow = 1;     // 1-based
  int printColumn = 1;  // may be columns + 1, past the end of the row
  int windowTop = 1;
  int windowBottom = 24;
  std::uint8_t attribute = 7;

  // A fresh screen of that size: nothing written, window rows 1 to rows - 1.
  void resize(int rowCount, int columnCount) {
    rows = rowCount;
    columns = columnCount;
    windowTop = 1;
    windowBottom = rows > 1 ? rows - 1 : 1;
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

  // The character codes of one row, for the tests that look at the model.
  std::string rowText(int row) const {
    std::string text;
    const ScreenCell* cells = rowCells(row);
    for (int c = 0; c < columns; ++c) text.push_back(static_cast<char>(cells[c].code));
    return text;
  }

  // Row becomes blanks in the given attribute (written by the program).
  void clearRow(int row, std::uint8_t withAttribute) {
    if (blankRow_.empty() || blankRow_.front().attribute != withAttribute)
      blankRow_.assign(static_cast<std::size_t>(columns), ScreenCell{' ', withAttribute, true});
    std::memcpy(rowCells(row), blankRow_.data(), blankRow_.size() * sizeof(ScreenCell));
  }
  // Rows top..bottom move up by count rows; the rows that come in at the
  // bottom are cleared in the given attribute.
  void scrollUp(int top, int bottom, int count, std::uint8_t withAttribute) {
    const int height = bottom - top + 1;
    count = std::min(count, height);
    auto first = rowStart_.begin() + (top - 1);
    if (count == 1) {
      // The common case, once per line of a scan.
      const int lost = *first;
      std::copy(first + 1, first + height, first);
      first[height - 1] = lost;
    } else {
      std::rotate(first, first + count, first + height);
    }
    for (int row = bottom - count + 1; row <= bottom; ++row) clearRow(row, withAttribute);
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

}  // namespace quorvex
