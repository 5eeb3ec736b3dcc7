// The model of the PC text screen: a character code and an attribute byte per
// cell, the print position, the scrolling window and the attribute. Every
// console rule acts on this model; drawing it on a terminal is separate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

struct ScreenCell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  bool written = false;  // the program has put something here
};

struct ScreenState {
  int rows = 25;
  int columns = 80;
  int printRow = 1;     // 1-based
  int printColumn = 1;  // may be columns + 1, past the end of the row
  int windowTop = 1;
  int windowBottom = 24;
  std::uint8_t attribute = 7;
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(25 * 80);

  ScreenCell& at(int row, int column) {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  const ScreenCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  // The character codes of one row, for tests and the report.
  std::string rowText(int row) const {
    std::string text;
    for (int c = 1; c <= columns; ++c) text.push_back(static_cast<char>(at(row, c).code));
    return text;
  }
};

}  // namespace quorvex
