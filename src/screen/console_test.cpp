// Tests of the console rules on the screen model (no painter) and on the
// redirected stream: items, zones, the wrap, the window's scrolling, the
// controls, clearing, colours and their refusals, keys and the date.
#include "screen/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "testing/console_fakes.hpp"
#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

// Fixture for the screen model: make() sets no stream, so the console picks the screen output. The
// keys and the clock are members because the console gets pointers to them, and they outlive the
// consoles that a test body makes.
class ConsoleModel : public ::testing::Test {
 protected:
  ScriptedKeys keys;
  FixedClock clock{CalendarDate{1993, 4, 7}};

  std::unique_ptr<Console> make(int cursorRow = 1, int cursorColumn = 1, int rows = 25) {
    ConsoleSetup setup;
    setup.keys = &keys;
    setup.clock = &clock;
    setup.rows = rows;
    setup.cursorRow = cursorRow;
    setup.cursorColumn = cursorColumn;
    // Without a pause the closing line does not hold up the test run.
    setup.closingPause = std::chrono::milliseconds(0);
    return std::make_unique<Console>(setup);
  }
  // Cuts the trailing blanks of a row. On a blank row the search gives npos, and npos + 1 is 0, so
  // the result is empty. Blanks printed at the end of a row therefore have to be checked through
  // the position or the cells.
  static std::string row(const Console& console, int number) {
    std::string text = console.screen().rowText(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // The column may be 81: the row is then full and the move to the next row is still to come.
  static std::pair<int, int> position(const Console& console) {
    return {console.screen().printRow, console.screen().printColumn};
  }
  // Fills rows 1..25 with a letter each, so that moves are visible.
  static void letterRows(Console& console) {
    // Setting a one-row window puts the print position at the start of that row, and printing
    // without a line end keeps the row from scrolling. Row 1 gets A and row 25 gets Y.
    for (int r = 1; r <= 25; ++r) {
      console.setTextWindow(r, r);
      console.printText(std::string(1, static_cast<char>('A' + r - 1)), PrintEnding::noLineEnd);
    }
    // Leaves the window at rows 1 to 24, so row 25 keeps its Y while a test scrolls.
    console.setTextWindow(1, 24);
  }
};

TEST_F(ConsoleModel, ZonesPlaceTheStatusHeaderAsOnThePc) {
  auto console = make();
  console->clearScreen();
  console->printText("Start -=> ", PrintEnding::noLineEnd);
  // The two items take 10 + 8 = 18 columns. The next zone starts after 28, so 10 blanks follow and
  // the position is column 29.
  console->printText("04-01-93", PrintEnding::nextZone);
  EXPECT_EQ(position(*console), std::make_pair(1, 29));
  console->printText("04-07-93", PrintEnding::noLineEnd);
  console->printText(" <=- Ending   Days =", PrintEnding::noLineEnd);
  // 28 + 8 + 20 = 56 columns are taken, and the number with its leading and trailing blank takes
  // four more, which gives column 61.
  console->printNumber(10, PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console).second, 61);
  console->printText("  ", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console).second, 63);
  EXPECT_EQ(row(*console, 1), "Start -=> 04-01-93          04-07-93 <=- Ending   Days = 10");
  // 62 columns are taken, so 18 characters fill the row exactly. The position stays at 81 on row 1
  // until something more is printed.
  console->printText(std::string(18, 'x'), PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(1, 81));
  console->printText("y", PrintEnding::noLineEnd);
  EXPECT_EQ(row(*console, 2), "y");

  auto other = make();
  other->printText(std::string(62, '-'), PrintEnding::noLineEnd);
  // One character more than the 18 free columns, so the whole item moves to row 2 instead of being
  // split.
  other->printText(std::string(19, 'z'), PrintEnding::noLineEnd);
  EXPECT_EQ(row(*other, 2), std::string(19, 'z'));
}

// Checks both sides of the zone limits. From column 56, 55 columns are taken: one blank reaches
// the next zone and a whole zone still follows. From column 57 the zone would need 14 blanks plus
// 14 columns, more than the 24 left, so a new row starts.
TEST_F(ConsoleModel, NextZoneTable) {
  struct Case {
    int fromColumn;
    std::pair<int, int> expected;
  } cases[] = {
      {1, {1, 15}},  {2, {1, 15}}, {14, {1, 15}}, {15, {1, 29}},
      {56, {1, 57}}, {57, {2, 1}}, {66, {2, 1}},  {80, {2, 1}},
  };
  for (const Case& c : cases) {
    auto console = make();
    console->printText(std::string(static_cast<std::size_t>(c.fromColumn - 1), '.'),
                       PrintEnding::nextZone);
    EXPECT_EQ(position(*console), c.expected) << "from column " << c.fromColumn;
  }
  // An empty item on an empty row still gets the blanks of a whole zone.
  auto fresh = make();
  fresh->printText("", PrintEnding::nextZone);
  EXPECT_EQ(position(*fresh), std::make_pair(1, 15));
}

// The cases sit at the edges of the item rule: 10 + 70 fills the row exactly, while 10 + 71 moves
// on. An item on an empty row stays there even at 300 characters, since a new row would not help
// it.
TEST_F(ConsoleModel, ItemsThatFitAreNeverBroken) {
  struct Case {
    std::size_t before, length;
    int rowOfItem;
  } cases[] = {
      {0, 80, 1}, {10, 70, 1}, {10, 71, 2}, {0, 300, 1}, {5, 256, 2}, {5, 255, 2}, {0, 0, 1},
  };
  for (const Case& c : cases) {
    auto console = make();
    console->printText(std::string(c.before, '.'), PrintEnding::noLineEnd);
    console->printText(std::string(c.length, 'x'), PrintEnding::noLineEnd);
    // An empty item leaves no cell to look at, so this case only shows that printing it does not
    // fail.
    if (c.length == 0) continue;
    // An item that stayed on row 1 begins right after the dots; one that moved begins at column 1.
    const int column = c.rowOfItem == 1 ? static_cast<int>(c.before) + 1 : 1;
    EXPECT_EQ(console->screen().at(c.rowOfItem, column).code, 'x') << c.before << "+" << c.length;
  }
}

// After 80 characters the position is column 81, and the line end uses up the pending wrap instead
// of adding a second new row. So b lands on row 2, its line end leads to row 3 and the empty
// item's line end to row 4.
TEST_F(ConsoleModel, TextOfAFullRowWithLineEndLeavesNoEmptyRow) {
  auto console = make();
  console->printText(std::string(80, 'a'), PrintEnding::lineEnd);
  console->printText("b", PrintEnding::lineEnd);
  EXPECT_EQ(row(*console, 2), "b");
  console->printText("", PrintEnding::lineEnd);
  EXPECT_EQ(position(*console), std::make_pair(4, 1));
}

// Single characters reach the end of the row through the item rule: with 80 columns taken, the
// next dot no longer fits and starts row 2, where the remaining 20 go.
TEST_F(ConsoleModel, DotsWrapAfterTheLastColumn) {
  auto console = make();
  for (int i = 0; i < 100; ++i) console->printText(".", PrintEnding::noLineEnd);
  EXPECT_EQ(row(*console, 1), std::string(80, '.'));
  EXPECT_EQ(row(*console, 2), std::string(20, '.'));
}

TEST_F(ConsoleModel, ScrollingStaysInsideTheWindow) {
  auto console = make();
  letterRows(*console);
  console->setTextWindow(3, 20);
  console->setColour(15, 1);
  // The window starts printing at row 3, so 17 line ends reach row 20 and the eighteenth scrolls
  // once. Row 3 then shows the D of row 4, and row 19 the T of row 20.
  for (int i = 0; i < 18; ++i) console->printText("", PrintEnding::lineEnd);
  EXPECT_EQ(position(*console), std::make_pair(20, 1));
  EXPECT_EQ(row(*console, 1), "A");
  EXPECT_EQ(row(*console, 2), "B");
  EXPECT_EQ(row(*console, 3), "D");
  EXPECT_EQ(row(*console, 19), "T");
  EXPECT_EQ(row(*console, 20), "");
  // The row scrolled in takes the attribute current at that moment, 1 * 16 + 15 = 0x1F, out to its
  // last column.
  EXPECT_EQ(console->screen().at(20, 80).attribute, 0x1F);
  EXPECT_EQ(row(*console, 21), "U");
  EXPECT_EQ(row(*console, 25), "Y");
}

// The line end on the window's only row scrolls that row away, so the text just printed is gone
// and the position stays on row 25.
TEST_F(ConsoleModel, AOneRowWindowScrollsOnlyItself) {
  auto console = make();
  letterRows(*console);
  console->setTextWindow(25, 25);
  console->printText("last", PrintEnding::lineEnd);
  EXPECT_EQ(row(*console, 25), "");
  EXPECT_EQ(row(*console, 24), "X");
  EXPECT_EQ(position(*console), std::make_pair(25, 1));
}

// With the window at rows 1 to 23, row 24 lies between the two cleared areas and must keep its X.
// Row 25 is outside the window but is blanked too, in the current attribute.
TEST_F(ConsoleModel, ClearScreenBlanksTheWindowAndTheLastRow) {
  auto console = make();
  letterRows(*console);
  console->setTextWindow(1, 23);
  console->setColour(15, 1);
  console->clearScreen();
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row(*console, r), "") << r;
  EXPECT_EQ(row(*console, 24), "X");
  EXPECT_EQ(row(*console, 25), "");
  EXPECT_EQ(console->screen().at(25, 1).attribute, 0x1F);
  EXPECT_EQ(position(*console), std::make_pair(1, 1));
}

// Long runs of glyphs are stored many cells at a time. Check every code
// that is not a control, at every column, with its attribute and written
// mark, and that the cells after the run stay untouched.
TEST_F(ConsoleModel, LongGlyphRunsFillEveryCell) {
  auto console = make();
  console->setColour(14, 1);
  std::string glyphs;
  for (int code = 0; code < 256; ++code) {
    // Leaves out the codes that move the position or clear, and the bell, as none of them stores a
    // glyph. Other codes below 32, such as 1 or 27, stay in.
    if (code != 7 && code != 9 && code != 10 && code != 11 && code != 12 && code != 13 &&
        (code < 28 || code > 31)) {
      glyphs.push_back(static_cast<char>(code));
    }
  }
  for (std::size_t start = 0; start < 40; ++start) {
    console->clearScreen();
    // The second clear, in 7 on 0, gives the background cells attribute 0x07. The run is printed
    // in 0x1E, so a cell written by mistake shows up.
    console->setColour(7, 0);
    console->clearScreen();
    console->setColour(14, 1);
    // The runs are 20 to 59 characters long, so they stay on row 1 and the cell after the run
    // exists on the same row.
    const std::string text = glyphs.substr(start, 20 + start);
    console->printText(text, PrintEnding::noLineEnd);
    const ScreenState screen = console->screen();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const ScreenCell& cell =
          screen.at(1 + static_cast<int>(i / 80), 1 + static_cast<int>(i % 80));
      ASSERT_EQ(cell, (ScreenCell{static_cast<std::uint8_t>(text[i]), 0x1E, true}))
          << "start " << start << ", cell " << i;
    }
    // The cell after the run must still be the blank that the clear left; a clear marks its cells
    // as written.
    EXPECT_EQ(console->screen().at(1, static_cast<int>(text.size()) + 1),
              (ScreenCell{' ', 0x07, true}));
  }
}

// A string printed at once must fill the model exactly as its characters
// printed one by one: runs of every length from every column, with a
// control at each position of the run or none, and glyph codes below 32.
TEST_F(ConsoleModel, TextAtOnceMatchesCharacterByCharacter) {
  const std::string glyphs =
      "\x01Log line 04-07-93 \x7f\xdb\x1b area GENERAL exported 1:234/5 "
      "SYSOPS FILES done queued \x02 Tossing packet bundle messages";
  // The NUL stands for "no control" and is not printed. The others are a tab, a line feed and a
  // move to the left.
  for (const char control : {'\0', '\t', '\n', '\x1D'}) {
    for (int column : {1, 7, 60}) {
      for (std::size_t length = 1; length <= 100; ++length) {
        // Without a control one pass is enough, so the step goes past the end. With one, its place
        // moves on by three, which keeps the number of consoles down; when it equals the length,
        // the text stays without a control.
        for (std::size_t at = 0; at <= length; at += control == '\0' ? length + 1 : 3) {
          std::string text = glyphs.substr(0, length);
          if (control != '\0' && at < length) text[at] = control;
          auto whole = make();
          auto single = make();
          for (Console* c : {whole.get(), single.get()}) {
            c->clearScreen();
            c->printText(std::string(static_cast<std::size_t>(column - 1), '.'),
                         PrintEnding::noLineEnd);
            // The colour changes after the dots, so the cells of the text differ from the dots and
            // from the cleared blanks in attribute as well.
            c->setColour(14, 1);
          }
          whole->printText(text, PrintEnding::noLineEnd);
          // A string that does not fit in the row starts a new one.
          if (column > 1 && static_cast<int>(length) > 81 - column)
            single->printText("\r", PrintEnding::noLineEnd);
          // Each character is an item of its own, so the item rule cannot move the text as a
          // whole; the carriage return above does that. From column 60, 21 columns are free, so a
          // text of 22 needs it.
          for (char ch : text) single->printText(std::string(1, ch), PrintEnding::noLineEnd);
          const ScreenState atOnce = whole->screen();
          const ScreenState oneByOne = single->screen();
          for (int r = 1; r <= 25; ++r) {
            for (int k = 1; k <= 80; ++k) {
              ASSERT_EQ(atOnce.at(r, k), oneByOne.at(r, k))
                  << "length " << length << ", control at " << at << ", column " << column
                  << ", cell " << r << "," << k;
            }
          }
          // Equal cells are not enough: a tab or a move to the left at the end of the text changes
          // the position without storing a glyph.
          ASSERT_EQ(position(*whole), position(*single));
        }
      }
    }
  }
}

// Each text starts at column 1 of row 5. Tabs go to the next column of 9, 17 and so on: after
// eight characters the position is already 9, so the tab leads to 17. Moves to the left and right
// leave the cells as they are, so "abc", two moves left and z give "azc". The escape code is a
// plain glyph here and starts no sequence.
TEST_F(ConsoleModel, ControlCodes) {
  struct Case {
    std::string text;
    std::string expectedRow;
    std::pair<int, int> expectedPosition;
  } cases[] = {
      {"ab\tc", "ab      c", {5, 10}},
      {"1234567\tc", "1234567 c", {5, 10}},
      {"12345678\tc", "12345678        c", {5, 18}},
      {"a\x07z", "az", {5, 3}},
      {"ab\rc", "ab", {6, 2}},
      {"ab\nc", "ab", {6, 2}},
      {"abc\x1D\x1Dz", "azc", {5, 3}},
      {"ab\x1C\x1Cz", "ab  z", {5, 6}},
      {"ab\x1E", "ab", {4, 3}},
      {"ab\x1F", "ab", {6, 3}},
      {"ab\x0B", "ab", {1, 1}},
      {"\x1b[31m\x01\x7f\xff", "\x1b[31m\x01\x7f\xff", {5, 9}},
      {"0123456789abc\tz", "0123456789abc   z", {5, 18}},
      {"abcdefghij\x01klmnopqrstu\x1Dz", "abcdefghij\x01klmnopqrstz", {5, 23}},
  };
  for (const Case& c : cases) {
    auto console = make();
    console->setTextWindow(1, 24);
    // Starting on row 5 leaves rows above and below for the codes that move up, down or to the top
    // left corner.
    for (int i = 0; i < 4; ++i) console->printText("", PrintEnding::lineEnd);
    console->printText(c.text, PrintEnding::noLineEnd);
    EXPECT_EQ(row(*console, 5), c.expectedRow) << c.text;
    EXPECT_EQ(position(*console), c.expectedPosition) << c.text;
  }
}

// Moves sideways pass from one window row to the next, but at the window's edges a move does
// nothing. Down or right on the last row does not scroll, unlike a line end.
TEST_F(ConsoleModel, CursorMovesWrapOnlyInsideTheWindow) {
  auto console = make();
  console->setTextWindow(3, 4);
  // 78 blanks put the position at column 79, one move short of the last column.
  console->printText(std::string(78, ' '), PrintEnding::noLineEnd);
  console->printText("\x1C", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(3, 80));
  console->printText("\x1C", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(4, 1));
  console->printText("\x1D", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(3, 80));
  console->printText("\x1E", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(3, 80));
  console->printText("\x1F", PrintEnding::noLineEnd);
  console->printText("\x1F", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(4, 80));
  // From the window's bottom right corner there is no place to go, so the position stays.
  console->printText("\x1C", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(4, 80));
}

// The form feed acts like a clear of the screen: it blanks the window and row 25, leaves the
// neighbouring rows 2 and 6, and puts the position at the window's top left, which is row 3 here.
TEST_F(ConsoleModel, FormFeedClearsTheWindow) {
  auto console = make();
  letterRows(*console);
  console->setTextWindow(3, 5);
  console->printText("\x0C", PrintEnding::noLineEnd);
  EXPECT_EQ(row(*console, 2), "B");
  EXPECT_EQ(row(*console, 3), "");
  EXPECT_EQ(row(*console, 6), "F");
  EXPECT_EQ(row(*console, 25), "");
  EXPECT_EQ(position(*console), std::make_pair(3, 1));
}

// The attribute is the background modulo 8 times 16, plus the foreground's low four bits, plus 128
// for foregrounds from 16. So 4 on 9 gives 1 * 16 + 4 = 0x14, and 16 on 0 gives 0x80.
TEST_F(ConsoleModel, ColourAttributeAndRefusals) {
  struct Case {
    int foreground, background, attribute;
  } cases[] = {{15, 1, 0x1F}, {15, 0, 0x0F},  {7, 0, 7},
               {16, 0, 0x80}, {31, 15, 0xFF}, {4, 9, 0x14}};
  for (const Case& c : cases) {
    auto console = make();
    console->setColour(c.foreground, c.background);
    console->printText("x", PrintEnding::noLineEnd);
    EXPECT_EQ(console->screen().at(1, 1).attribute, c.attribute) << c.foreground;
  }
  auto console = make();
  // One value just outside each end of the two ranges, with the other value valid, so that each of
  // the four limits is tested by itself.
  for (auto [f, b] : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 16}}) {
    EXPECT_FAILS_WITH(console->setColour(f, b), FailureCode::illegalFunctionCall)
        << f << " on " << b;
  }
  // The refused requests must leave the starting attribute as it was.
  EXPECT_EQ(console->screen().attribute, 7);
}

TEST_F(ConsoleModel, WindowRefusalsAndPlacement) {
  auto console = make();
  // A top of 0, a top below the bottom, a bottom past row 25, and a window wholly past it.
  for (auto [top, bottom] : {std::pair{0, 5}, {6, 5}, {1, 26}, {26, 26}}) {
    EXPECT_FAILS_WITH(console->setTextWindow(top, bottom), FailureCode::illegalFunctionCall)
        << top << "," << bottom;
  }
  // The last row is allowed as a window of its own, and a new window moves the position to its
  // first row and column.
  console->setTextWindow(25, 25);
  EXPECT_EQ(position(*console), std::make_pair(25, 1));
  console->setTextWindow(3, 20);
  EXPECT_EQ(position(*console), std::make_pair(3, 1));
}

// The starting window ends at row 24, so a cursor on row 25 is outside it. Making the console
// changes nothing; the first print scrolls the window, moves up to row 24 and keeps column 7,
// which leaves the position at column 8.
TEST_F(ConsoleModel, CursorOnTheLastRowMovesUpAndScrollsAtFirstTouch) {
  auto console = make(25, 7);
  EXPECT_EQ(position(*console), std::make_pair(25, 7));
  console->printText("x", PrintEnding::noLineEnd);
  EXPECT_EQ(position(*console), std::make_pair(24, 8));
  EXPECT_TRUE(console->screen().at(24, 1).written);   // the row scrolled in
  EXPECT_FALSE(console->screen().at(25, 1).written);  // outside the window
  EXPECT_FALSE(console->screen().at(23, 1).written);
  // A cursor inside the window needs no such move: the character lands where the cursor was and no
  // row is scrolled in.
  auto elsewhere = make(10, 5);
  elsewhere->printText("x", PrintEnding::noLineEnd);
  EXPECT_EQ(elsewhere->screen().at(10, 5).code, 'x');
  EXPECT_FALSE(elsewhere->screen().at(11, 1).written);
}

// The starting window leaves out the last row at other heights too: 50 rows give a bottom of 49.
// Sixty line ends are more than the window holds, so the position stops there while the rows
// scroll.
TEST_F(ConsoleModel, TallerScreens) {
  auto console = make(1, 1, 50);
  EXPECT_EQ(console->screen().windowBottom, 49);
  console->clearScreen();
  for (int i = 0; i < 60; ++i) console->printText("", PrintEnding::lineEnd);
  EXPECT_EQ(position(*console), std::make_pair(49, 1));
}

TEST_F(ConsoleModel, KeysAndDate) {
  auto console = make();
  EXPECT_EQ(console->pollKey(), "");
  keys.add("q");
  // A key may be two characters with a NUL first. The length has to be given, because a plain C
  // string would end at the NUL.
  keys.add(Text("\0;", 2));
  EXPECT_EQ(console->pollKey(), "q");
  EXPECT_EQ(console->pollKey(), Text("\0;", 2));
  EXPECT_EQ(console->pollKey(), "");
  EXPECT_EQ(console->currentDateText(), "04-07-1993");
  clock.set(CalendarDate{2000, 1, 1});
  EXPECT_EQ(console->currentDateText(), "01-01-2000");
  clock.set(CalendarDate{1999, 12, 31});
  EXPECT_EQ(console->currentDateText(), "12-31-1999");
  // The year is written in full, even with five digits; month and day are padded to two.
  clock.set(CalendarDate{10123, 5, 9});
  EXPECT_EQ(console->currentDateText(), "05-09-10123");
}

// A clock that knows only the date stamps its midnight in UTC.
TEST(LocalTimeText, ADateOnlyClockGivesMidnightInUtc) {
  FixedClock dateOnly{CalendarDate{1993, 4, 7}};
  EXPECT_EQ(isoTextOf(dateOnly.now()), "1993-04-07T00:00:00+00:00");
}

// The report begins with a line end, which leaves row 1 empty and puts the text on row 2. The
// closing line then leaves row 3 empty and prints on row 4, and its own line end leads to row 5.
TEST_F(ConsoleModel, ReportAfterClearScreen) {
  auto console = make();
  console->clearScreen();
  console->reportLine("File not found in module QUORVEX  at address 0001:0002");
  console->closingLine("Hit any key to return to system");
  EXPECT_EQ(row(*console, 1), "");
  EXPECT_EQ(row(*console, 2), "File not found in module QUORVEX  at address 0001:0002");
  EXPECT_EQ(row(*console, 3), "");
  EXPECT_EQ(row(*console, 4), "Hit any key to return to system");
  EXPECT_EQ(position(*console), std::make_pair(5, 1));
}

// Fixture for redirected output. The sink is declared before the console, so it is built first and
// destroyed last, while the console holds a reference to it.
class ConsoleStream : public ::testing::Test {
 protected:
  StringSink sink;
  std::unique_ptr<Console> console = [this] {
    ConsoleSetup setup;
    setup.stream = &sink;
    return std::make_unique<Console>(setup);
  }();
};

TEST_F(ConsoleStream, ItemsZonesAndLineEnds) {
  console->printText("Start -=> ", PrintEnding::noLineEnd);
  console->printText("04-01-93", PrintEnding::nextZone);
  console->printText("04-07-93", PrintEnding::lineEnd);
  // CR and LF each become CR LF, while the tab and the bell go out unchanged, as this stream is
  // not a terminal.
  console->printText("a\rb\nc\td\x07", PrintEnding::lineEnd);
  console->printNumber(10, PrintEnding::noLineEnd);
  // The number takes 4 columns and the dashes 60. From 64 the next zone needs 6 blanks plus 14
  // columns, more than the 16 left, so a line end comes out and no blanks.
  console->printText(std::string(60, '-'), PrintEnding::nextZone);
  console->printText("z", PrintEnding::noLineEnd);
  EXPECT_EQ(sink.bytes(),
            "Start -=> 04-01-93          04-07-93\r\n"
            "a\r\nb\r\nc\td\x07\r\n"
            " 10 " +
                std::string(60, '-') + "\r\nz");
}

// The column runs on past 80 after the long line, so even an empty item no longer fits and starts
// a new row. The 85 dots then break after 80, by the item rule rather than by a wrap.
TEST_F(ConsoleStream, LongLinesAreNotWrappedButStartANewLine) {
  const std::string longLine(100, 'L');
  console->printText("x", PrintEnding::noLineEnd);
  console->printText(longLine, PrintEnding::noLineEnd);
  console->printText("", PrintEnding::noLineEnd);  // past column 80: a line end
  for (int i = 0; i < 85; ++i) console->printText(".", PrintEnding::noLineEnd);
  EXPECT_EQ(sink.bytes(), "x\r\n" + longLine + "\r\n" + std::string(80, '.') + "\r\n.....");
}

TEST_F(ConsoleStream, ClearAndColourActOnTheModelWindowDoesNothing) {
  console->setTextWindow(3, 20);
  console->setColour(15, 1);
  console->clearScreen();
  console->reportLine("Disk full in module QUORVEX  at address 0001:0002");
  // The window request was accepted but had no effect on the model.
  EXPECT_EQ(console->screen().windowTop, 1);
  EXPECT_EQ(console->screen().at(1, 1).attribute, 0x1F);
  // Neither the colour nor the clear puts bytes into the stream; these come from the report alone.
  EXPECT_EQ(sink.bytes(), "\r\nDisk full in module QUORVEX  at address 0001:0002\r\n");
  // The range check comes before the output is called, so a wrong window fails here as it does on
  // the screen.
  EXPECT_FAILS_WITH(console->setTextWindow(0, 3), FailureCode::illegalFunctionCall);
}

// Replaying a record of printing from the start of a row writes the same
// bytes and leaves the same column as the prints (the item rule of the
// next print depends on it). No record is made or replayed away from the
// start of a row, on a terminal's stream or on the screen.
TEST(ConsoleStreamRecord, ReplaysWhatThePrintsGave) {
  auto prints = [](Console& console) {
    console.printText("Start -=> ", PrintEnding::noLineEnd);
    console.printText("04-01-93", PrintEnding::nextZone);
    console.printText(std::string(40, 'x'), PrintEnding::noLineEnd);
  };
  StringSink printed;
  ConsoleSetup setup;
  setup.stream = &printed;
  Console reference(setup);
  prints(reference);
  reference.printText("a line that no longer fits", PrintEnding::lineEnd);

  StringSink replayed;
  setup.stream = &replayed;
  Console console(setup);
  Console::StreamRecord record;
  // A new record holds nothing, so there is nothing to replay.
  EXPECT_FALSE(console.replayRecorded(record));
  // Recording also carries out the prints, so this first round already has to give the reference
  // bytes.
  console.printRecorded(record, [&] { prints(console); });
  ASSERT_TRUE(record.holdsPrinting());
  console.printText("a line that no longer fits", PrintEnding::lineEnd);
  EXPECT_EQ(replayed.bytes(), printed.bytes());
  ASSERT_TRUE(console.replayRecorded(record));
  console.printText("a line that no longer fits", PrintEnding::lineEnd);
  EXPECT_EQ(replayed.bytes(), printed.bytes() + printed.bytes());

  // Away from a row's start: printed, not recorded; no replay.
  console.printText("-", PrintEnding::noLineEnd);
  EXPECT_FALSE(console.replayRecorded(record));
  Console::StreamRecord notMade;
  // The prints still run when no record can be made: the plus sign reaches the stream, but the
  // record stays empty.
  console.printRecorded(notMade, [&] { console.printText("+", PrintEnding::lineEnd); });
  EXPECT_FALSE(notMade.holdsPrinting());
  EXPECT_EQ(replayed.bytes(), printed.bytes() + printed.bytes() + "-+\r\n");

  StringSink terminal;
  setup.stream = &terminal;
  setup.streamToTerminal = true;
  Console toTerminal(setup);
  EXPECT_FALSE(toTerminal.replayRecorded(record));
  toTerminal.printRecorded(notMade, [&] { prints(toTerminal); });
  EXPECT_FALSE(notMade.holdsPrinting());

  // The default setup has no stream, so this console uses the screen model, which neither records
  // nor replays.
  ConsoleSetup onScreen;
  Console screen(onScreen);
  EXPECT_FALSE(screen.replayRecorded(record));
  screen.printRecorded(notMade, [&] { prints(screen); });
  EXPECT_FALSE(notMade.holdsPrinting());
}

// A record replayed with a line gives what the replay and then printing the
// line with a line end give: the item rule's new row, and line ends inside
// the line, included. Elsewhere it does nothing.
TEST(ConsoleStreamRecord, ReplaysWithALineAsPrintingItAfter) {
  auto prints = [](Console& console) {
    console.printText("Start -=> ", PrintEnding::noLineEnd);
    console.printText(std::string(40, 'x'), PrintEnding::noLineEnd);
  };
  for (const std::string_view line :
       {"04-01-93 fits", "", "a line long enough that it no longer fits here",
        "has a\rCR and\nLF"}) {
    SCOPED_TRACE(line);
    StringSink printed;
    ConsoleSetup setup;
    setup.stream = &printed;
    Console reference(setup);
    Console::StreamRecord referenceRecord;
    reference.printRecorded(referenceRecord, [&] { prints(reference); });
    reference.printText(line, PrintEnding::lineEnd);
    // The reference replays the prints and then prints the line as a separate step; the other
    // console does both in one call and must give the same bytes.
    ASSERT_TRUE(reference.replayRecorded(referenceRecord));
    reference.printText(line, PrintEnding::lineEnd);
    reference.printText("-", PrintEnding::lineEnd);

    StringSink replayed;
    setup.stream = &replayed;
    Console console(setup);
    Console::StreamRecord record;
    EXPECT_FALSE(console.replayRecorded(record, line));
    console.printRecorded(record, [&] { prints(console); });
    console.printText(line, PrintEnding::lineEnd);
    ASSERT_TRUE(console.replayRecorded(record, line));
    console.printText("-", PrintEnding::lineEnd);
    EXPECT_EQ(replayed.bytes(), printed.bytes());
  }
  StringSink terminal;
  ConsoleSetup toTerminalSetup;
  toTerminalSetup.stream = &terminal;
  toTerminalSetup.streamToTerminal = true;
  Console toTerminal(toTerminalSetup);
  Console::StreamRecord record;
  EXPECT_FALSE(toTerminal.replayRecorded(record, "line"));
  // A refused replay must not have written part of its bytes.
  EXPECT_EQ(terminal.bytes(), "");
}

// A record whose prints clear and set colours, around a line, also leaves
// the model as the prints would, and is replayed only where the model
// stands as it did when the record began. Prints after the line that put
// bytes out leave no record.
TEST(ConsoleStreamRecord, ReplaysClearingAndColoursWhereTheModelIsAsBefore) {
  auto before = [](Console& console) {
    console.clearScreen();
    console.setColour(15, 1);
    console.printText("Start -=> ", PrintEnding::noLineEnd);
  };
  // Reads the attribute, the position and two corner cells of the starting window; the corners
  // show which colour the latest clear used.
  auto modelOf = [](const Console& console) {
    const ScreenState screen = console.screen();
    return std::tuple(screen.attribute, screen.printRow, screen.printColumn,
                      screen.at(1, 1).attribute, screen.at(24, 80).attribute);
  };
  StringSink printed;
  ConsoleSetup setup;
  setup.stream = &printed;
  setup.cursorRow = 25;  // the first clear scrolls
  Console reference(setup);
  StringSink replayed;
  setup.stream = &replayed;
  Console console(setup);
  Console::StreamRecord record;
  bool replayedLast = false;
  // The first round starts from the initial attribute and later ones from 15 on 0, so the first
  // record does not suit the second round and is made anew. The test asks for a replay by the last
  // round, not for a certain round to be the first.
  for (int round = 0; round < 4; ++round) {
    before(reference);
    reference.printText("line", PrintEnding::lineEnd);
    reference.setColour(15, 0);
    replayedLast = console.replayRecorded(record, "line");
    if (!replayedLast) {
      console.printRecordedAround(
          record, [&] { before(console); }, "line", [&] { console.setColour(15, 0); });
    }
    EXPECT_EQ(modelOf(console), modelOf(reference));
  }
  EXPECT_TRUE(replayedLast);
  EXPECT_EQ(replayed.bytes(), printed.bytes());

  // A different colour alone makes the record unusable, and the refusal writes nothing.
  console.setColour(14, 0);
  EXPECT_FALSE(console.replayRecorded(record, "line"));
  EXPECT_EQ(replayed.bytes(), printed.bytes());

  // The part after the line may change the model but not print. The plus sign breaks that, so the
  // record is left empty although it held printing before.
  console.printRecordedAround(
      record, [&] { before(console); }, "line",
      [&] { console.printText("+", PrintEnding::lineEnd); });
  EXPECT_FALSE(record.holdsPrinting());
}

// A terminal that receives the stream acts on control bytes, so each one,
// C1 included, goes as '?' (counting one column), line ends go as CR LF,
// and no caller may write into the stream behind the console's back.
TEST(ConsoleStreamToATerminal, ControlBytesGoAsQuestionMarks) {
  StringSink sink;
  ConsoleSetup setup;
  setup.stream = &sink;
  setup.streamToTerminal = true;
  Console console(setup);
  EXPECT_EQ(console.streamAtLineStart(), nullptr);
  console.printText(
      "T \x1b]0;PWNED\x07 \xc2\x9b"
      "2J\t\x08\x7f\x80\x9f\xa0\xdb",
      PrintEnding::nextZone);
  console.printText("a\rb\nc", PrintEnding::lineEnd);
  // Repeated printing must replace control bytes as single prints do.
  console.printTextRepeated("\x1b", PrintEnding::noLineEnd, 2);
  console.printTextRepeated(".", PrintEnding::noLineEnd, 3);
  console.reportLine("Overflow in module QUORVEX  at address 0001:0002");
  EXPECT_EQ(sink.bytes(), "T ?]0;PWNED? \xc2?2J?????\xa0\xdb" + std::string(4, ' ') +
                              "a\r\nb\r\nc\r\n??...\r\n"
                              "Overflow in module QUORVEX  at address 0001:0002\r\n");
  // The report left the column at 1, so it is the terminal setting that withholds the stream here.
  EXPECT_EQ(console.streamAtLineStart(), nullptr);
}

// With the output redirected, a clear is carried out only when the model is
// read. The cells must be those of a console that clears at once, each
// clear in the attribute current at its own moment.
TEST(ConsoleStreamModel, ClearsLookTheSameAsOnTheScreenModel) {
  StringSink sink;
  ConsoleSetup streamed;
  streamed.stream = &sink;
  Console stream(streamed);
  Console model{ConsoleSetup{}};
  auto both = [&](auto operation) {
    operation(stream);
    operation(model);
  };
  auto sameCells = [&] {
    const ScreenState fromStream = stream.screen();
    const ScreenState shown = model.screen();
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(fromStream.at(row, column), shown.at(row, column)) << row << "," << column;
      }
    }
    EXPECT_EQ(fromStream.printRow, shown.printRow);
    EXPECT_EQ(fromStream.printColumn, shown.printColumn);
  };
  both([](Console& c) { c.setColour(15, 1); });
  both([](Console& c) { c.clearScreen(); });
  both([](Console& c) { c.setColour(14, 4); });
  sameCells();  // blue, not the colour set after the clear
  // Three clears come between two readings, and only the last one can show. It ran in 3 on 2,
  // which is 2 * 16 + 3 = 0x23; the 7 on 0 set afterwards must not colour it.
  both([](Console& c) { c.clearScreen(); });
  both([](Console& c) { c.setColour(15, 0); });
  both([](Console& c) { c.clearScreen(); });
  both([](Console& c) { c.setColour(3, 2); });
  both([](Console& c) { c.clearScreen(); });
  both([](Console& c) { c.setColour(7, 0); });
  sameCells();
  EXPECT_EQ(stream.screen().at(1, 1).attribute, 0x23);
}

// A sink that lends a small buffer of its own, as standard output does, so
// that strings cross its bounds at every offset.
class LendingSink final : public ByteSink {
 public:
  explicit LendingSink(std::size_t capacity) : buffer_(capacity) { lend(); }
  // The bytes still in the lent buffer come first in the output, so they have to be taken over
  // before the new ones are added.
  void write(std::string_view bytes) override {
    flush();
    bytes_.append(bytes);
  }
  // Takes over the bytes from the start of the buffer up to the next free place, then lends the
  // whole buffer again. Without a last flush, bytes() lacks what is still in the buffer.
  void flush() override {
    bytes_.append(buffer_.data(), static_cast<std::size_t>(roomNext() - buffer_.data()));
    lend();
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void lend() { setRoom(buffer_.data(), buffer_.data() + buffer_.size()); }
  std::vector<char> buffer_;
  std::string bytes_;
};

// Every line-end byte at every position of strings up to 40 bytes long
// (the stream looks for them 16 bytes at a time), through sinks with and
// without a buffer of their own: each becomes CR LF, nothing else changes.
TEST(ConsoleStreamBytes, LineEndBytesAnywhereAndAcrossBufferBounds) {
  std::string expected;
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const char* ends : {"\r", "\n", "\r\n", "\n\r"}) {
        std::string text(length, 'x');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        // Up to two characters give way to one or two line-end bytes, so the length may change by
        // one. The resize restores it: a shorter string gets a NUL at its end, and a longer one
        // loses its last byte, which leaves half a pair there.
        if (at < length) text.replace(at, std::min<std::size_t>(2, length - at), ends);
        text.resize(length);
        texts.push_back(text);
        // Each CR or LF counts by itself, so a CR LF inside a string becomes two line ends in the
        // expected bytes.
        for (char c : text)
          expected += c == '\r' || c == '\n' ? std::string("\r\n") : std::string(1, c);
        expected += "\r\n";
      }
    }
  }
  auto streamed = [&texts](ByteSink& sink) {
    ConsoleSetup setup;
    setup.stream = &sink;
    Console console(setup);
    for (const std::string& text : texts) console.printText(text, PrintEnding::lineEnd);
    // Flushes the stream; the lending sink would otherwise still hold its last bytes when they are
    // compared.
    console.finish();
  };
  StringSink plain;
  streamed(plain);
  EXPECT_EQ(plain.bytes(), expected);
  // The smallest buffer cannot hold a CR LF pair, so the pair has to cross its end. Sizes 16 and
  // 17 lie at and just past the 16 bytes searched at a time.
  for (std::size_t capacity : {1U, 2U, 3U, 16U, 17U, 64U}) {
    LendingSink lending(capacity);
    streamed(lending);
    EXPECT_EQ(lending.bytes(), expected) << "buffer of " << capacity;
  }
}

}  // namespace
}  // namespace quorvex
