// The two outputs of the console, of which a Console picks one at
// construction: the screen model (drawn by a painter when there is one) for
// a console on a display, and the byte stream of redirected standard
// output. The checks of requests, the keys and the date stay in Console; an
// output only carries out the calls it receives. The item and zone rules
// that both outputs share are here too.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "screen/console.hpp"
#include "screen/screen_state.hpp"

namespace quorvex {

inline constexpr int zoneWidth = 14;

// The item rule: whether an item of that length, printed when `used`
// columns of the row are taken, starts on a new row. It does when it does
// not fit on the rest of the row, or when it is 256 characters or longer,
// unless the row is still empty.
inline bool itemStartsNewRow(std::size_t length, int used, int columns) {
  constexpr std::size_t longItem = 256;
  if (used == 0) return false;
  return length >= longItem || static_cast<long>(length) > static_cast<long>(columns - used);
}

// The row width that the redirected stream counts columns against.
inline constexpr int streamColumns = 80;

// What a next-zone ending does when `used` columns of the row are taken:
// print blanks up to the next zone or, when no whole zone is left, no
// blanks and a new row (only when the row is not empty).
struct ZoneStep {
  bool newRow = false;
  int blanks = 0;
};
inline ZoneStep nextZoneStep(int used, int columns) {
  const int blanks = zoneWidth - used % zoneWidth;
  if (blanks + zoneWidth > columns - used) return ZoneStep{used != 0, 0};
  return ZoneStep{false, blanks};
}

class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  virtual void printItem(std::string_view text, PrintEnding ending) = 0;
  virtual void printItemRepeated(std::string_view text, PrintEnding ending, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) printItem(text, ending);
  }
  virtual void clearScreen() = 0;
  // The caller has already checked the rows against the screen.
  virtual void setTextWindow(int top, int bottom) = 0;
  virtual void setAttribute(std::uint8_t attribute) = 0;
  // Prints a line end, the line and another line end from the print position.
  virtual void reportLine(std::string_view line) = 0;
  // Prints an empty row and the string, shows them for the pause, then
  // prints a line end.
  virtual void closingLine(std::string_view text, std::chrono::milliseconds pause) = 0;
  virtual ScreenState screen() const = 0;
  virtual ByteSink* streamAtLineStart() { return nullptr; }
  // Records the stream's bytes from the start of a row. beginRecording
  // returns true when recording has begun, after which the bytes also go
  // into the record; endRecording leaves in it the column and the model's
  // fields that the prints left. replay writes such bytes at the start of a
  // row where the model stands as before the prints and takes on what they
  // left; replayThenLine then prints the line as an item with a line end.
  virtual bool beginRecording(Console::StreamRecord& /*record*/) { return false; }
  virtual void endRecording(Console::StreamRecord& /*record*/) {}
  virtual bool replay(const Console::StreamRecord& /*record*/) { return false; }
  virtual bool replayThenLine(const Console::StreamRecord& /*record*/, std::string_view /*line*/) {
    return false;
  }
  // Draws what is still pending and flushes the stream.
  virtual void finish() = 0;
};

// The screen model: the rules of characters, items, zones, the window and
// its scrolling all act on the model, which a painter draws. The console's
// model keeps its rows as strings of codes (TextScreen); the rules
// themselves are in screen_output_rules.hpp, which the tests also build on
// the plain cells (ScreenState) to check the string model against.
template <class Model>
class ScreenOutputOn final : public ConsoleOutput {
 public:
  ScreenOutputOn(int rows, int cursorRow, int cursorColumn, ScreenPainter* painter);

  void printItem(std::string_view text, PrintEnding ending) override;
  void clearScreen() override;
  void setTextWindow(int top, int bottom) override;
  void setAttribute(std::uint8_t attribute) override;
  void reportLine(std::string_view line) override;
  void closingLine(std::string_view text, std::chrono::milliseconds pause) override;
  ScreenState screen() const override;
  void finish() override;

 private:
  void touch();
  void drawn();
  void putCode(std::uint8_t code);
  void putText(std::string_view text);
  void putGlyph(std::uint8_t code);
  void newLine();
  void scrollWindow();
  void clearWindow();

  Model screen_;
  ScreenPainter* painter_;
  bool touched_ = false;
};

using ScreenOutput = ScreenOutputOn<TextScreen>;

// Redirected standard output: printed characters go to the stream unchanged
// (CR and LF each become CR LF), counted against 80 columns by the item and
// zone rules but never wrapped; on a terminal, every other control byte is
// sent as '?'. The window is ignored. Clearing and colours still act on the
// model, where only the latest clear can show, so a clear is only noted and
// is carried out on the copy that screen() returns.
class StreamOutput final : public ConsoleOutput {
 public:
  StreamOutput(int rows, int cursorRow, int cursorColumn, ByteSink& stream, bool toTerminal);

  void printItem(std::string_view text, PrintEnding ending) override;
  void printItemRepeated(std::string_view text, PrintEnding ending, std::size_t times) override;
  void clearScreen() override;
  void setTextWindow(int, int) override {}
  void setAttribute(std::uint8_t attribute) override;
  void reportLine(std::string_view line) override;
  void closingLine(std::string_view text, std::chrono::milliseconds pause) override;
  ScreenState screen() const override;
  // Never for a terminal: what a caller writes there would reach it
  // unchanged.
  ByteSink* streamAtLineStart() override {
    return column_ == 1 && !toTerminal_ ? &stream_ : nullptr;
  }
  bool beginRecording(Console::StreamRecord& record) override;
  void endRecording(Console::StreamRecord& record) override;
  bool replay(const Console::StreamRecord& record) override;
  bool replayThenLine(const Console::StreamRecord& record, std::string_view line) override;
  void finish() override { out_->flush(); }

 private:
  // Writes to the stream and, while printing is recorded, to a copy.
  class RecordingSink final : public ByteSink {
   public:
    RecordingSink(ByteSink& stream, Text& copy) : stream_(stream), copy_(copy) {}
    void write(std::string_view bytes) override {
      stream_.put(bytes);
      copy_.append(bytes);
    }
    void flush() override { stream_.flush(); }

   private:
    ByteSink& stream_;
    Text& copy_;
  };

  void touch();
  Console::StreamRecord::ModelFields modelFields() const;
  void putText(std::string_view text);
  void putPiece(std::string_view piece);
  void lineEnd();

  ScreenState screen_;
  std::optional<std::uint8_t> clearedWith_;  // the attribute of the latest clear
  ByteSink& stream_;
  ByteSink* out_ = &stream_;  // where the printed bytes go
  std::optional<RecordingSink> recording_;
  const bool toTerminal_;
  Text visible_;  // a piece made safe for a terminal; kept to reuse its buffer
  bool touched_ = false;
  int column_ = 1;
};

}  // namespace quorvex
