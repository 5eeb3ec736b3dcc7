// Fixed sequences of console calls for the terminal tests: the test driver
// plays one on a real (pseudo-)terminal through HostConsole, and the test
// plays the same one on a model-only console to know what must be seen.
#pragma once

#include <string>
#include <string_view>

#include "screen/console.hpp"

namespace quorvex::scenarios {

// A log line that would wreck a terminal if its bytes reached it: a title
// change, the alternate screen, colours, erase, character sets, C1 CSI, a
// bell, and the graphic codes 1, 127, 219 and 255.
inline constexpr std::string_view hostileLine =
    "\x1b]2;Hacked\x07\x1b[?1049h\x1b[31mRED\x1b[2J\x0e\x0f\x1b(0q\x9b"
    "31m tab\there \x01\x7f\xdb\xff end";

// The scan's screen: a cleared screen, the two-row header in colour, the
// echo window scrolling far past its height, blinking text and dots.
inline void statusScreen(Console& console) {
  console.clearScreen();
  console.printText("Searching for Date ", PrintEnding::noLineEnd);
  for (int i = 0; i < 100; ++i) console.printText(".", PrintEnding::noLineEnd);
  console.setTextWindow(1, 23);
  console.clearScreen();
  console.setColour(15, 1);
  console.printText("Start -=> ", PrintEnding::noLineEnd);
  console.printText("04-01-93", PrintEnding::nextZone);
  console.printText("04-07-93", PrintEnding::noLineEnd);
  console.printText(" <=- Ending   Days =", PrintEnding::noLineEnd);
  console.printNumber(7, PrintEnding::noLineEnd);
  console.printText("  ", PrintEnding::lineEnd);
  console.printText("04-07-93 23:10 Mail run", PrintEnding::lineEnd);
  console.setTextWindow(3, 20);
  console.setColour(15, 0);
  for (int i = 1; i <= 40; ++i) {
    console.printText("log line " + std::to_string(i), PrintEnding::lineEnd);
    if (i == 30) console.printText(hostileLine, PrintEnding::lineEnd);
  }
  console.setColour(30, 4);
  console.printText("blinking yellow on red", PrintEnding::noLineEnd);
  console.setColour(7, 0);
  console.printText(std::string(90, 'w'), PrintEnding::lineEnd);
}

// Prints lines from wherever the cursor is, scrolling the default window.
inline void plainLines(Console& console) {
  for (int i = 1; i <= 20; ++i)
    console.printText("line " + std::to_string(i), PrintEnding::lineEnd);
}

}  // namespace quorvex::scenarios
