// The console's model keeps its rows as strings of codes and builds cells
// only when they are asked for. The same rules on a model of plain cells
// must give the same screen after every step, and a painter must see the
// same rows, scrolls and clears at every notification. The steps are random
// items with every control, long runs that wrap, other colours beside a
// row's codes, clears, windows that move and a cursor that starts anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screen/screen_state.hpp"
#include "screen_output_rules.hpp"

namespace quorvex {

// The plain form of the screen output: the same rules on the cells
// themselves, instantiated only here.
template <>
ScreenState ScreenOutputOn<ScreenState>::screen() const {
  return screen_;
}
template class ScreenOutputOn<ScreenState>;
using CellScreenOutput = ScreenOutputOn<ScreenState>;

namespace {

std::string layoutText(const ScreenLayout& layout) {
  return std::to_string(layout.rows) + "x" + std::to_string(layout.columns) + " at " +
         std::to_string(layout.printRow) + "," + std::to_string(layout.printColumn) + " window " +
         std::to_string(layout.windowTop) + "-" + std::to_string(layout.windowBottom) +
         " attribute " + std::to_string(layout.attribute);
}

std::string cellText(const ScreenCell& cell) {
  return std::to_string(cell.code) + "/" + std::to_string(cell.attribute) +
         (cell.written ? "w" : "") + (cell.unused != 0 ? "!" : "");
}

// Logs every notification and every row it can read, and skips some
// changes, as a painter that defers its drawing does.
class RecordingPainter final : public ScreenPainter {
 public:
  std::string seen;

  void start(ScreenLayout& layout) override {
    seen += "start " + layoutText(layout) + "\n";
    layout.printRow = startRow;
    layout.printColumn = startColumn;
  }
  void clearing(const ScreenModel& screen, int top, int bottom) override {
    record("clearing " + std::to_string(top) + "-" + std::to_string(bottom), screen);
  }
  void bell() override { seen += "bell\n"; }
  void finish(const ScreenModel& screen) override { record("finish", screen); }

  int startRow = 1;
  int startColumn = 1;

 private:
  void changed(const ScreenModel& screen) override {
    record("changed", screen);
    passChanges(looks_++ % 3);
  }
  void scrollsEnded() override { takeScroll(); }

  void takeScroll() {
    Scroll& scroll = pendingScroll();
    seen += "scroll " + std::to_string(scroll.top) + "-" + std::to_string(scroll.bottom) + " by " +
            std::to_string(scroll.count) + "\n";
    scroll = Scroll{};
  }
  void record(const std::string& what, const ScreenModel& screen) {
    seen += what + " " + layoutText(screen) + (screen.anyWritten() ? " written\n" : "\n");
    takeScroll();
    std::vector<ScreenCell> row(static_cast<std::size_t>(screen.columns));
    for (int r = 1; r <= screen.rows; ++r) {
      screen.rowInto(r, row.data());
      // The cells as their four bytes each: a mismatch shows where.
      seen.append(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(ScreenCell));
      seen += "\n";
    }
  }

  int looks_ = 0;
};

// Passes when both painters logged the same; else shows where they differ.
void expectSameDrawings(const std::string& expected, const std::string& actual) {
  if (expected == actual) return;
  const auto at = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
      expected.begin());
  std::size_t record = 0;
  for (const char* what : {"start ", "changed ", "clearing ", "finish "}) {
    const std::size_t found = expected.rfind(what, at);
    if (found != std::string::npos) record = std::max(record, found);
  }
  FAIL() << "the painters part at byte " << at - record << " of the record that begins "
         << expected.substr(record, expected.find('\n', record) - record);
}

void expectSamePicture(const ScreenState& expected, const ScreenState& actual) {
  ASSERT_EQ(layoutText(expected), layoutText(actual));
  for (int row = 1; row <= expected.rows; ++row) {
    for (int column = 1; column <= expected.columns; ++column) {
      if (expected.at(row, column) == actual.at(row, column)) continue;
      FAIL() << "row " << row << ", column " << column << ": " << cellText(expected.at(row, column))
             << " expected, " << cellText(actual.at(row, column)) << " built";
    }
  }
}

class RandomSteps {
 public:
  explicit RandomSteps(unsigned seed) : random_(seed) {}

  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // Mostly log-like lines, with controls, low and high codes now and then,
  // and now and then a run that wraps over several rows.
  std::string text() {
    static constexpr char controls[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
    const int lengths[] = {0, 1, 8, 14, 79, 80, 81, 160, 255, 256, 300};
    const int length = below(5) == 0 ? lengths[below(11)] : below(60);
    const bool plain = below(2) == 0;
    std::string text;
    for (int i = 0; i < length; ++i) {
      const int kind = plain ? 3 : below(30);
      text += kind == 0   ? controls[below(10)]
              : kind == 1 ? static_cast<char>(below(32))
              : kind == 2 ? static_cast<char>(below(256))
                          : static_cast<char>(32 + below(95));
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(TextScreenAgainstCells, RandomStepsGiveTheSamePictureAndTheSameDrawings) {
  for (unsigned round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RandomSteps random(round);
    const int rows = random.below(4) == 0 ? 23 + random.below(30) : 25;
    const int cursorRow = 1 + random.below(rows);
    const int cursorColumn = 1 + random.below(80);
    RecordingPainter painted[2];
    for (RecordingPainter& painter : painted) {
      painter.startRow = cursorRow;
      painter.startColumn = cursorColumn;
    }
    const bool withPainter = round % 3 != 0;
    ScreenOutput lazy(rows, cursorRow, cursorColumn, withPainter ? &painted[0] : nullptr);
    CellScreenOutput cells(rows, cursorRow, cursorColumn, withPainter ? &painted[1] : nullptr);
    ConsoleOutput* const outputs[] = {&lazy, &cells};
    for (int step = 0; step < 150; ++step) {
      const int kind = random.below(40);
      if (kind < 30) {
        const std::string text = random.text();
        const auto ending = static_cast<PrintEnding>(random.below(3));
        for (ConsoleOutput* output : outputs) output->printItem(text, ending);
      } else if (kind < 33) {
        const auto attribute = static_cast<std::uint8_t>(random.below(256));
        for (ConsoleOutput* output : outputs) output->setAttribute(attribute);
      } else if (kind < 35) {
        for (ConsoleOutput* output : outputs) output->clearScreen();
      } else if (kind < 38) {
        // Now and then the scan's echo window.
        const int top = random.below(2) == 0 ? 3 : 1 + random.below(rows);
        const int bottom = top == 3 ? 20 : top + random.below(rows - top + 1);
        for (ConsoleOutput* output : outputs) output->setTextWindow(top, bottom);
      } else if (kind < 39) {
        const std::string line = random.text();
        for (ConsoleOutput* output : outputs) output->reportLine(line);
      } else {
        const std::string text = random.text();
        for (ConsoleOutput* output : outputs)
          output->closingLine(text, std::chrono::milliseconds(0));
      }
      SCOPED_TRACE("step " + std::to_string(step));
      expectSamePicture(cells.screen(), lazy.screen());
      expectSameDrawings(painted[1].seen, painted[0].seen);
      if (HasFatalFailure()) return;
      for (RecordingPainter& painter : painted) painter.seen.clear();
    }
    for (ConsoleOutput* output : outputs) output->finish();
    expectSameDrawings(painted[1].seen, painted[0].seen);
  }
}

}  // namespace
}  // namespace quorvex
