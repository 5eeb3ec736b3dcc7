// The console: the output picked once from the setup, the checks of window
// and colour requests, the colour attribute, the key poll, and the date and
// time read from the clock.
#include "screen/console.hpp"

#include <algorithm>
#include <cstdio>

#include "basic/number_text.hpp"
#include "console_output.hpp"

namespace quorvex {

// A row count below 1 becomes 1. The body reads the clamped rows_, so the output and the later
// window check agree on the height.
Console::Console(const ConsoleSetup& setup)
    : keys_(setup.keys),
      clock_(setup.clock),
      rows_(std::max(setup.rows, 1)),
      inputIsConsole_(setup.inputIsConsole),
      outputIsConsole_(setup.outputIsConsole),
      closingPause_(setup.closingPause) {
  // A stream takes precedence: the painter is then not used at all.
  if (setup.stream != nullptr) {
    output_ = std::make_unique<StreamOutput>(rows_, setup.cursorRow, setup.cursorColumn,
                                             *setup.stream, setup.streamToTerminal);
  } else {
    output_ =
        std::make_unique<ScreenOutput>(rows_, setup.cursorRow, setup.cursorColumn, setup.painter);
  }
}

// Defined here, where the output's class is complete, as destroying the owned output requires.
Console::~Console() = default;

void Console::printText(std::string_view text, PrintEnding ending) {
  output_->printItem(text, ending);
}

void Console::printTextRepeated(std::string_view text, PrintEnding ending, std::size_t times) {
  output_->printItemRepeated(text, ending, times);
}

// The trailing blank belongs to the item, so it counts when the item is fitted into the row: 10
// prints as " 10 " and needs four columns.
void Console::printNumber(Single value, PrintEnding ending) {
  printText(singleText(value) + " ", ending);
}

void Console::clearScreen() {
  output_->clearScreen();
}

void Console::setTextWindow(int top, int bottom, const Where& where) {
  // The range is checked even for a stream, which ignores the window.
  if (top < 1 || top > bottom || bottom > rows_) failRun(FailureCode::illegalFunctionCall, where);
  output_->setTextWindow(top, bottom);
}

void Console::setColour(int foreground, int background, const Where& where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    failRun(FailureCode::illegalFunctionCall, where);
  // Foregrounds 16 to 31 are colours 0 to 15 with the top bit set, and backgrounds 8 to 15 fold
  // onto 0 to 7. So 31 on 15 gives 7 * 16 + 15 + 128 = 255.
  const int blink = foreground >= 16 ? 128 : 0;
  output_->setAttribute(static_cast<std::uint8_t>((background % 8) * 16 + foreground % 16 + blink));
}

CalendarDate Console::currentDate() {
  return clock_ != nullptr ? clock_->today() : CalendarDate{};
}

LocalTime Console::currentTime() {
  return clock_ != nullptr ? clock_->now() : LocalTime{};
}

ByteSink* Console::streamAtLineStart() {
  return output_->streamAtLineStart();
}

bool Console::beginRecording(StreamRecord& record) {
  return output_->beginRecording(record);
}

void Console::endRecording(StreamRecord& record) {
  output_->endRecording(record);
}

void Console::abandonRecording() {
  // Ending a recording needs a record to fill, so a local one takes the result and is dropped.
  StreamRecord unused;
  output_->endRecording(unused);
}

bool Console::replayRecorded(const StreamRecord& record) {
  // A record without printing is refused before the output sees it; false tells the caller that
  // nothing was replayed.
  return record.holdsPrinting() && output_->replay(record);
}

bool Console::replayRecorded(const StreamRecord& record, std::string_view line) {
  return record.holdsPrinting() && output_->replayThenLine(record, line);
}

void Console::reportLine(std::string_view line) {
  output_->reportLine(line);
}

void Console::closingLine(std::string_view text) {
  output_->closingLine(text, closingPause_);
}

ScreenState Console::screen() const {
  return output_->screen();
}

void Console::finish() {
  output_->finish();
}

}  // namespace quorvex
