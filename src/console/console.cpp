// The console rules on the screen model and the redirected stream.
#include "console/console.hpp"

#include "text/number_text.hpp"

namespace quorvex {

// Passes printed text to a stream when one is set and formats numbers and the date for it.
// printNumber adds a space after the digits and goes through printText, so both share one path and
// the same CR LF line end. reportLine puts a line end before and after its line, which keeps it
// apart from unfinished output. The sinks may hold bytes back, as StandardOutput does, so finish
// has to run last and flush them; HostConsole does this in its destructor.
Console::Console(const ConsoleSetup& setup)
    : painter_(setup.painter),
      stream_(setup.stream),
      keys_(setup.keys),
      clock_(setup.clock),
      inputIsConsole_(setup.inputIsConsole),
      outputIsConsole_(setup.outputIsConsole) {}

// Placeholders until the console lands: the stream gets the text as it is.
void Console::printText(std::string_view text, PrintEnding ending) {
  if (stream_ != nullptr) {
    stream_->write(text);
    if (ending == PrintEnding::lineEnd) stream_->write("\r\n");
  }
}
void Console::printNumber(float value, PrintEnding ending) {
  printText(singleText(value) + " ", ending);
}
void Console::clearScreen() {}
void Console::setTextWindow(int, int, const Where&) {}
void Console::setColour(int, int, const Where&) {}
Text Console::pollKey() { return keys_ != nullptr ? keys_->takeKey() : Text(); }
Text Console::currentDateText() {
  CalendarDate date = clock_ != nullptr ? clock_->today() : CalendarDate{};
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
  return buffer;
}
void Console::reportLine(std::string_view line) {
  if (stream_ != nullptr) {
    stream_->write("\r\n");
    stream_->write(line);
    stream_->write("\r\n");
  }
}
void Console::closingLine(std::string_view) {}
void Console::finish() {
  if (stream_ != nullptr) stream_->flush();
}

}  // namespace quorvex
