// The console: the progress screen, the key poll and today's date. Printing
// changes the screen model (screen_state.hpp), which a ScreenPainter may draw
// on a terminal; when standard output is redirected, the printed characters
// go to a byte stream instead. Keys, the clock, the stream and the painter
// are small interfaces that the host implements, so that tests can script
// them.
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
  // The current time, for outputs stamped with the time of the run; a
  // clock that only knows the date returns its midnight in UTC.
  virtual LocalTime now() { return LocalTime{today()}; }
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // One waiting key as a string (code 0 then the scan code for a key without
  // a character), or an empty string at once when no key is waiting.
  virtual Text takeKey() = 0;

  // Set by a source that will return no more keys (redirected input at its
  // end, with every byte before the end read), so that the poll returns at
  // once without calling it.
  bool usedUp() const { return usedUp_; }

 protected:
  void markUsedUp() { usedUp_ = true; }

 private:
  bool usedUp_ = false;
};

// A byte stream. A sink may lend the writer a buffer of its own (setRoom):
// put() then copies straight into it, and write() is only called for what
// does not fit; a sink without a buffer gets every piece through write().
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

// Draws the model on a real display. It is notified of every change so that
// it can defer and batch the drawing. The cells are built only for the rows
// that a drawing asks for (ScreenModel::rowInto).
class ScreenPainter {
 public:
  virtual ~ScreenPainter() = default;
  // The model is about to be touched for the first time (the terminal can be
  // set up and the cursor position queried). May change the print position.
  virtual void start(ScreenLayout& layout) = 0;
  // Rows top..bottom and the last row are about to be cleared; the model,
  // the print position included, is still as it was before the clear.
  virtual void clearing(const ScreenModel& screen, int top, int bottom) = 0;
  virtual void bell() = 0;
  // Draw everything now (end of run).
  virtual void finish(const ScreenModel& screen) = 0;

  // Rows top..bottom moved up by count rows. Consecutive scrolls of one
  // window are added up here, inline because a scan scrolls once per line;
  // a scroll of another window first hands the sum on (scrollsEnded).
  void noteScroll(int top, int bottom, int count) {
    if (scroll_.count > 0 && (scroll_.top != top || scroll_.bottom != bottom)) scrollsEnded();
    scroll_.top = top;
    scroll_.bottom = bottom;
    scroll_.count = std::min(scroll_.count + count, bottom - top + 1);
  }

  // Called after every operation that changed the model. A scan changes it
  // once per log line, so the painter may skip a given count of changes
  // (passChanges) without a virtual call for each.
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
  // The scrolls not yet handed on; the painter takes and resets them when
  // it draws.
  Scroll& pendingScroll() { return scroll_; }
  // The pending scrolls must be handed on before another window scrolls.
  virtual void scrollsEnded() = 0;
  // A change that the painter did not skip.
  virtual void changed(const ScreenModel& screen) = 0;
  // The next `count` changes are skipped without a call to changed().
  void passChanges(int count) { changesToPass_ = count; }

 private:
  Scroll scroll_;
  int changesToPass_ = 0;
};

struct ConsoleSetup {
  // Output: a painter for the screen model (null for the model alone), or
  // a stream when standard output is not the console.
  ScreenPainter* painter = nullptr;
  ByteSink* stream = nullptr;
  // The stream goes to a terminal that cannot be drawn on. No printed
  // control byte may reach it, so each is sent as '?'.
  bool streamToTerminal = false;
  KeySource* keys = nullptr;
  Clock* clock = nullptr;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  int rows = 25;
  // Where the display's cursor stood at start (1-based). A cursor on the
  // last row moves the print position up by one and scrolls the window at
  // the first output. A painter may report a better position when it starts.
  int cursorRow = 1;
  int cursorColumn = 1;
  // How long the closing line is shown before its line end.
  std::chrono::milliseconds closingPause{300};
};

class ConsoleOutput;

// The console of a run. Its output is chosen once, at construction: the
// screen model (drawn by the setup's painter, if any), or the redirected
// stream when the setup supplies one. Both share the checks of window and
// colour requests, the key poll and the date.
class Console {
 public:
  explicit Console(const ConsoleSetup& setup);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void printText(std::string_view text, PrintEnding ending);
  // Prints `text` `times` times over, as printText would (the dots for the
  // lines before the window, which the stream writes a row at a time).
  void printTextRepeated(std::string_view text, PrintEnding ending, std::size_t times);
  void printNumber(Single value, PrintEnding ending);
  void clearScreen();
  void setTextWindow(int top, int bottom, const Where& where = Where::current());
  void setColour(int foreground, int background, const Where& where = Where::current());
  // Inline because it is polled once per log line; redirected input at its
  // end returns without a virtual call.
  Text pollKey() {
    if (keys_ == nullptr || keys_->usedUp()) return Text();
    return keys_->takeKey();
  }
  // Today by the clock, read afresh each time.
  CalendarDate currentDate();
  Text currentDateText() { return dateTextOf(currentDate()); }
  // The current time by the clock, read afresh each time.
  LocalTime currentTime();
  // Whether every poll will return an empty string without asking anything.
  bool keysUsedUp() const { return keys_ == nullptr || keys_->usedUp(); }
  // The redirected stream when standard output goes to a file or a pipe
  // (not a terminal) and the print column is 1, else null. There, a string
  // without CR or LF printed with a line end comes out as its bytes and
  // CR LF; a caller may write such lines into the stream itself, which
  // leaves the column at 1 and the model unchanged.
  ByteSink* streamAtLineStart();

  // Printing that repeats unchanged line after line (the status header
  // before each dated line), recorded as the bytes it puts on the
  // redirected stream and the column it leaves. The prints may also clear
  // and set colours: on the stream these only set a few fields of the
  // model, recorded as they were before and after the prints. Replaying the
  // record where the model is as it was before produces the same bytes,
  // column and model as printing again.
  class StreamRecord {
   public:
    bool holdsPrinting() const { return column_ != 0; }

   private:
    friend class Console;
    friend class StreamOutput;
    // The fields of the stream's model that clearing and colours set.
    struct ModelFields {
      int printRow = 0;
      int printColumn = 0;
      std::uint8_t attribute = 0;
      std::uint8_t clearedWith = 0;
      bool cleared = false;
      bool touched = false;
      bool operator==(const ModelFields&) const = default;
    };
    Text bytes_;
    int column_ = 0;  // 0: nothing recorded
    ModelFields before_;
    ModelFields after_;
  };
  // Runs the prints. Where streamAtLineStart() is not null it also records
  // what they put on the stream; elsewhere it empties the record.
  template <class Prints>
  void printRecorded(StreamRecord& record, Prints&& prints) {
    record.column_ = 0;
    if (!beginRecording(record)) {
      prints();
      return;
    }
    // Ends the recording even when the prints throw.
    struct Recording {
      Console* console;
      ~Recording() {
        if (console != nullptr) console->abandonRecording();
      }
    } recording{this};
    prints();
    recording.console = nullptr;
    endRecording(record);
  }
  // Runs before, prints the line with a line end, then runs after, which
  // may only clear and set colours. The record keeps what before and after
  // do, not the line; it is emptied where after prints.
  template <class Before, class After>
  void printRecordedAround(StreamRecord& record, Before&& before, std::string_view line,
                           After&& after) {
    printRecorded(record, before);
    printText(line, PrintEnding::lineEnd);
    StreamRecord afterPart;
    printRecorded(afterPart, after);
    if (!afterPart.holdsPrinting() || !afterPart.bytes_.empty() ||
        afterPart.before_ != record.after_) {
      record.column_ = 0;
      return;
    }
    record.after_ = afterPart.after_;
  }
  // Writes a record to the stream in place of its prints, where
  // streamAtLineStart() is not null. Returns false and does nothing
  // elsewhere or for an empty record.
  bool replayRecorded(const StreamRecord& record);
  // The same with the line that printRecordedAround printed between its
  // prints, as printText(line, PrintEnding::lineEnd) prints it: one call
  // for the status header and its dated line.
  bool replayRecorded(const StreamRecord& record, std::string_view line);

  // Prints the failure report at the print position: a line end, the line
  // and another line end.
  void reportLine(std::string_view line);
  // The closing line after a report, shown when input and output are both
  // the console: an empty row, the string, a short pause, a line end.
  void closingLine(std::string_view text);

  bool inputAndOutputAreConsole() const { return inputIsConsole_ && outputIsConsole_; }
  // Returns a copy of the screen model as it is now, with its cells built.
  ScreenState screen() const;
  // Draws everything still pending and flushes the stream.
  void finish();

 private:
  bool beginRecording(StreamRecord& record);
  void endRecording(StreamRecord& record);
  void abandonRecording();

  std::unique_ptr<ConsoleOutput> output_;
  KeySource* keys_;
  Clock* clock_;
  int rows_;
  bool inputIsConsole_;
  bool outputIsConsole_;
  std::chrono::milliseconds closingPause_;
};

}  // namespace quorvex
