// The console: the progress screen, the key poll and the date text. Printing
// acts on the screen model (screen_state.hpp), which a ScreenPainter may draw
// on a terminal; with standard output redirected the printed characters go
// to a byte stream instead. Keys, the date, the stream and the painter come
// through small interfaces (the ports a host fills in), so that tests can
// script them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "basic/calendar_date.hpp"
#include "basic/failure.hpp"
#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "screen/screen_state.hpp"

namespace quorvex {

enum class PrintEnding : std::uint8_t { noLineEnd, nextZone, lineEnd };

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate today() = 0;
  // The moment, for what is stamped with the time of the run; a clock that
  // only knows the date gives its midnight in UTC.
  virtual LocalTime now() { return LocalTime{today()}; }
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // One waiting key as its text (code 0 and the scan code for a key without a
  // character), or the empty text at once when none is waiting.
  virtual Text takeKey() = 0;

  // Set by a source that will give no key any more (redirected input at its
  // end, every byte read before it taken): the poll then answers without
  // asking it.
  bool usedUp() const { return usedUp_; }

 protected:
  void markUsedUp() { usedUp_ = true; }

 private:
  bool usedUp_ = false;
};

// A byte stream. A sink may lend the writer a buffer of its own (setRoom):
// put() then stores straight into it, and write() is only called for what
// does not fit; a sink without one gets every piece through write().
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() {}

  void put(std::string_view bytes) {
    if (roomNext_ != nullptr && bytes.size() <= static_cast<std::size_t>(roomEnd_ - roomNext_)) {
      std::memcpy(roomNext_, bytes.data(), bytes.size());
      roomNext_ += bytes.size();
    } else {
      write(bytes);
    }
  }

 protected:
  // The free part of the sink's buffer; null for none.
  void setRoom(char* next, char* end) {
    roomNext_ = next;
    roomEnd_ = end;
  }
  char* roomNext() const { return roomNext_; }

 private:
  char* roomNext_ = nullptr;
  char* roomEnd_ = nullptr;
};

// Draws the model on a real display; told of every change so that it can
// defer and batch the drawing. The cells are built only for the rows that a
// drawing asks for (ScreenModel::rowInto).
class ScreenPainter {
 public:
  virtual ~ScreenPainter() = default;
  // The model is about to be touched for the first time (the terminal can be
  // set up and the cursor asked for). May change the print position.
  virtual void start(ScreenLayout& layout) = 0;
  // Rows top..bottom and the last row are about to be cleared; the model,
  // the print position included, is still as it was before the clear.
  virtual void clearing(const ScreenModel& screen, int top, int bottom) = 0;
  virtual void bell() = 0;
  // Draw everything now (end of run).
  virtual void finish(const ScreenModel& screen) = 0;

  // Rows top..bottom moved up by count rows. Scrolls of one window in a row
  // are summed here, inline (once per line of a scan); a scroll of another
  // window first hands the sum on (scrollsEnded).
  void noteScroll(int top, int bottom, int count) {
    if (scroll_.count > 0 && (scroll_.top != top || scroll_.bottom != bottom)) scrollsEnded();
    scroll_.top = top;
    scroll_.bottom = bottom;
    scroll_.count = std::min(scroll_.count + count, bottom - top + 1);
  }

  // Told after every operation that changed the model. A scan makes one
  // every few nanoseconds, so the painter may let a number of them pass
  // unseen (passChanges) without a call.
  void noteChange(const ScreenModel& screen) {
    if (changesToPass_ > 0) {
      --changesToPass_;
      return;
    }
    changed(screen);
  }

 protected:
  struct Scroll {
    int top = 0;
    int bottom = 0;
    int count = 0;  // 0: none
  };
  // The scrolls not yet handed on; the painter takes them (and resets them)
  // when it draws.
  Scroll& pendingScroll() { return scroll_; }
  // The pending scrolls must be handed on before another window scrolls.
  virtual void scrollsEnded() = 0;
  // A change that the painter looks at.
  virtual void changed(const ScreenModel& screen) = 0;
  // The next count changes pass without a call to changed().
  void passChanges(int count) { changesToPass_ = count; }

 private:
  Scroll scroll_;
  int changesToPass_ = 0;
};

struct ConsoleSetup {
  // Output: a painter for the screen model (null: model only), or a stream
  // when standard output is not the console.
  ScreenPainter* painter = nullptr;
  ByteSink* stream = nullptr;
  // The stream goes to a terminal (one that cannot be drawn on): no control
  // byte that is printed may reach it, so each is sent as '?'.
  bool streamToTerminal = false;
  KeySource* keys = nullptr;
  Clock* clock = nullptr;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  int rows = 25;
  // Where the display's cursor stood at start (1-based); the last row moves
  // the print position up by one and scrolls at the first touch. A painter
  // may tell a better position when it starts.
  int cursorRow = 1;
  int cursorColumn = 1;
  // How long the closing line stands before its line end.
  std::chrono::milliseconds closingPause{300};
};

class ConsoleOutput;

// The console of a run. Its output is chosen once, when it is made: the
// screen model (drawn by the setup's painter, if any), or the redirected
// stream when the setup gives one. The checks of the window and colour
// requests, the key poll and the date are the same for both.
class Console {
 public:
  explicit Console(const ConsoleSetup& setup);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void printText(std::string_view text, PrintEnding ending);
  // The same as printText that many times over (the dots of a log passed
  // over, which the stream takes a row at a time).
  void printTextRepeated(std::string_view text, PrintEnding ending, std::size_t times);
  void printNumber(Single value, PrintEnding ending);
  void clearScreen();
  void setTextWindow(int top, int bottom, const Where& where = Where::current());
  void setColour(int foreground, int background, const Where& where = Where::current());
  // Inline: polled once per log line, and redirected input at its end
  // answers at once.
  Text pollKey() {
    if (keys_ == nullptr || keys_->usedUp()) return Text();
    return keys_->takeKey();
  }
  // Today by the clock, read afresh each time.
  CalendarDate currentDate();
  Text currentDateText() { return dateTextOf(currentDate()); }
  // The moment by the clock, read afresh.
  LocalTime currentTime();
  // Whether every poll will give the empty text without asking anything.
  bool keysUsedUp() const { return keys_ == nullptr || keys_->usedUp(); }
  // The redirected stream when standard output is redirected to a file or
  // a pipe (not a terminal) and the print column is 1, else null. There, a
  // text without CR or LF printed with a line end is its bytes and CR LF; a
  // caller may put such lines into the stream itself, which leaves the
  // column at 1 and the model unchanged.
  ByteSink* streamAtLineStart();

  // Printing that is repeated unchanged line after line (the status header
  // before its dated line) recorded as the redirected stream's bytes and
  // the column they leave, and put out again without printing it: the
  // same bytes and column as the prints, which act on nothing else there.
  class StreamRecord {
   public:
    bool holdsPrinting() const { return column_ != 0; }

   private:
    friend class Console;
    Text bytes_;
    int column_ = 0;  // 0: nothing recorded
  };
  // Runs the prints; where streamAtLineStart() is not null, also records
  // what they put on the stream (and otherwise empties the record).
  template <class Prints>
  void printRecorded(StreamRecord& record, Prints&& prints) {
    record.column_ = 0;
    if (!beginRecording(record.bytes_)) {
      prints();
      return;
    }
    // Ended however the prints end.
    struct Recording {
      Console* console;
      ~Recording() {
        if (console != nullptr) console->endRecording();
      }
    } recording{this};
    prints();
    recording.console = nullptr;
    record.column_ = endRecording();
  }
  // Puts a record on the stream in place of its prints, where
  // streamAtLineStart() is not null; false, with nothing done, elsewhere or
  // for an empty record.
  bool replayRecorded(const StreamRecord& record);

  // The failure report: a line end, the line and a line end, through
  // standard output at the print position.
  void reportLine(std::string_view line);
  // The closing line after a report, shown when input and output are both
  // the console: an empty row, the text, a short pause, a line end.
  void closingLine(std::string_view text);

  bool inputAndOutputAreConsole() const { return inputIsConsole_ && outputIsConsole_; }
  // The screen model as it stands, its cells built into a copy.
  ScreenState screen() const;
  // Draws everything still pending and flushes the stream.
  void finish();

 private:
  bool beginRecording(Text& into);
  int endRecording();

  std::unique_ptr<ConsoleOutput> output_;
  KeySource* keys_;
  Clock* clock_;
  int rows_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  std::chrono::milliseconds closingPause_;
};

}  // namespace quorvex
