// Compares the redirected stream, on random items, with the stream rules
// written out one character at a time. The printer finds line ends many
// bytes at a time and stores pieces straight into the output, and none of
// that may change a byte. Lines end in CR LF, each CR and LF of a string
// becomes CR LF, and the column counts along the stream and never wraps;
// only the item rule and the zones break lines, at 80 columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "screen/console.hpp"
#include "testing/console_fakes.hpp"

namespace quorvex {
namespace {

class ReferenceStream {
 public:
  void print(const std::string& item, PrintEnding ending) {
    const int length = static_cast<int>(item.size());
    if ((length >= 256 || length > columns - (column_ - 1)) && column_ != 1) newLine();
    for (const char c : item) {
      if (c == '\r' || c == '\n') {
        newLine();
      } else {
        bytes += c;
        ++column_;
      }
    }
    if (ending == PrintEnding::lineEnd) newLine();
    if (ending == PrintEnding::nextZone) {
      const int k = column_ - 1;
      const int n = 14 - k % 14;
      if (n + 14 > columns - k) {
        if (k != 0) newLine();
      } else {
        bytes.append(static_cast<std::size_t>(n), ' ');
        column_ += n;
      }
    }
  }
  std::string bytes;

 private:
  static constexpr int columns = 80;
  void newLine() {
    bytes += "\r\n";
    column_ = 1;
  }
  int column_ = 1;
};

TEST(ConsoleStreamAgainstItsRules, RandomItemsGiveTheSameBytes) {
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    StringSink sink;
    ScriptedKeys keys;
    FixedClock clock(CalendarDate{1993, 4, 7});
    ConsoleSetup setup;
    setup.stream = &sink;
    setup.keys = &keys;
    setup.clock = &clock;
    Console console(setup);
    ReferenceStream reference;
    for (int item = 0; item < 60; ++item) {
      // Mostly short log-like strings, now and then long ones and line ends.
      const int lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 79, 80, 81, 255, 256, 300};
      const int length = pick(4) == 0 ? lengths[pick(17)] : pick(60);
      std::string text;
      for (int i = 0; i < length; ++i) {
        const int kind = pick(40);
        text += kind == 0   ? '\r'
                : kind == 1 ? '\n'
                            : static_cast<char>(kind == 2 ? pick(256) : 32 + pick(95));
      }
      const auto ending = static_cast<PrintEnding>(pick(3));
      if (pick(8) == 0) {
        // The same item many times over, as the dots for the lines before
        // the window are printed: most often a single character.
        if (pick(2) == 0) text.resize(1, '.');
        const auto times = static_cast<std::size_t>(pick(4) == 0 ? pick(3) : pick(400));
        console.printTextRepeated(text, ending, times);
        for (std::size_t i = 0; i < times; ++i) reference.print(text, ending);
        continue;
      }
      console.printText(text, ending);
      reference.print(text, ending);
    }
    console.finish();
    ASSERT_EQ(sink.bytes(), reference.bytes);
  }
}

}  // namespace
}  // namespace quorvex
