// The console's rules on redirected standard output: the item rule and the
// zones counted against 80 columns, CR and LF each sent as CR LF, and every
// other byte sent unchanged (or as '?' when it is a control and the stream
// goes to a terminal). Only clearing and colours act on the model here.
#include <algorithm>
#include <thread>

#include "basic/byte_scan.hpp"
#include "console_output.hpp"

namespace quorvex {
StreamOutput::StreamOutput(int rows, int cursorRow, int cursorColumn, ByteSink& stream,
                           bool toTerminal)
    : screen_(rows, 80), stream_(stream), toTerminal_(toTerminal) {
  screen_.printRow = std::clamp(cursorRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(cursorColumn, 1, screen_.columns);
}

// As on the screen, the first operation that touches the model moves a
// cursor on the last row up into the window, which scrolls by one row.
void StreamOutput::touch() {
  if (touched_) return;
  touched_ = true;
  if (screen_.rows > 1 && screen_.printRow == screen_.rows) {
    screen_.printRow = screen_.rows - 1;
    screen_.scrollUp(screen_.windowTop, screen_.windowBottom, 1, screen_.attribute);
  }
}

void StreamOutput::lineEnd() {
  out_->put("\r\n");
  column_ = 1;
}

// Writes a piece that holds no line ends. A terminal gets every control in
// it as '?', C1 controls included, since it would act on any of them.
void StreamOutput::putPiece(std::string_view piece) {
  if (!toTerminal_) {
    out_->put(piece);
    return;
  }
  visible_.clear();
  appendVisible(visible_, piece, ControlBytes::withC1);
  out_->put(visible_);
}

// Bytes go out unchanged, except that CR and LF each become CR LF. The
// column keeps counting past the end of the row.
void StreamOutput::putText(std::string_view text) {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  if (!holdsLineEnd(begin, end)) {
    putPiece(text);
    column_ += static_cast<int>(text.size());
    return;
  }
  for (const char* p = findLineEnd(begin, end); p != end; p = findLineEnd(begin, end)) {
    putPiece(std::string_view(begin, static_cast<std::size_t>(p - begin)));
    lineEnd();
    begin = p + 1;
  }
  putPiece(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  column_ += static_cast<int>(end - begin);
}

void StreamOutput::printItem(std::string_view text, PrintEnding ending) {
  if (itemStartsNewRow(text.size(), column_ - 1, streamColumns)) lineEnd();
  putText(text);
  switch (ending) {
    case PrintEnding::noLineEnd:
      break;
    case PrintEnding::lineEnd:
      lineEnd();
      break;
    case PrintEnding::nextZone: {
      const ZoneStep step = nextZoneStep(column_ - 1, streamColumns);
      if (step.newRow) lineEnd();
      static constexpr std::string_view zoneBlanks = "              ";
      out_->put(zoneBlanks.substr(0, static_cast<std::size_t>(step.blanks)));
      column_ += step.blanks;
      break;
    }
  }
}

// A single character without a line end, repeated: writes as many as the
// row has room for at once, then starts the new row that the item rule asks
// for.
void StreamOutput::printItemRepeated(std::string_view text, PrintEnding ending, std::size_t times) {
  if (text.size() != 1 || ending != PrintEnding::noLineEnd || isLineEnd(text[0]) ||
      (toTerminal_ && isControlByte(text[0], ControlBytes::withC1))) {
    ConsoleOutput::printItemRepeated(text, ending, times);
    return;
  }
  char row[streamColumns];
  std::fill_n(row, streamColumns, text[0]);
  while (times > 0) {
    if (itemStartsNewRow(1, column_ - 1, streamColumns)) lineEnd();
    const std::size_t fit =
        std::min(times, static_cast<std::size_t>(streamColumns - (column_ - 1)));
    out_->put(std::string_view(row, fit));
    column_ += static_cast<int>(fit);
    times -= fit;
  }
}

void StreamOutput::clearScreen() {
  touch();
  // A clear covers the window (which never moves here) and the last row,
  // that is the whole model, so only the latest clear's attribute shows.
  clearedWith_ = screen_.attribute;
  screen_.printRow = screen_.windowTop;
  screen_.printColumn = 1;
}

void StreamOutput::setAttribute(std::uint8_t attribute) {
  touch();
  screen_.attribute = attribute;
}

void StreamOutput::reportLine(std::string_view line) {
  lineEnd();
  putText(line);
  lineEnd();
}

void StreamOutput::closingLine(std::string_view text, std::chrono::milliseconds pause) {
  lineEnd();
  putText(text);
  out_->flush();
  std::this_thread::sleep_for(pause);
  lineEnd();
}

// Printing changes only the stream's bytes and the column, and clearing
// and colours only the fields below once the model is touched, so a record
// of these from the start of a row captures everything its prints did
// there. The first touch may scroll the model: a record of prints that
// touched it first is not replayed.
Console::StreamRecord::ModelFields StreamOutput::modelFields() const {
  return {screen_.printRow,         screen_.printColumn,      screen_.attribute,
          clearedWith_.value_or(0), clearedWith_.has_value(), touched_};
}

bool StreamOutput::beginRecording(Console::StreamRecord& record) {
  if (column_ != 1 || toTerminal_ || recording_) return false;
  record.bytes_.clear();
  record.before_ = modelFields();
  recording_.emplace(stream_, record.bytes_);
  out_ = &*recording_;
  return true;
}

void StreamOutput::endRecording(Console::StreamRecord& record) {
  out_ = &stream_;
  recording_.reset();
  record.after_ = modelFields();
  record.column_ = column_;
}

bool StreamOutput::replay(const Console::StreamRecord& record) {
  if (column_ != 1 || toTerminal_ || recording_ || modelFields() != record.before_ ||
      record.after_.touched != touched_) {
    return false;
  }
  stream_.put(record.bytes_);
  column_ = record.column_;
  screen_.printRow = record.after_.printRow;
  screen_.printColumn = record.after_.printColumn;
  screen_.attribute = record.after_.attribute;
  if (record.after_.cleared) clearedWith_ = record.after_.clearedWith;
  return true;
}

// The block path's dated line, which holds no line end, goes straight to
// the stream after the record; any other takes the item rule's full path.
bool StreamOutput::replayThenLine(const Console::StreamRecord& record, std::string_view line) {
  if (!replay(record)) return false;
  if (holdsLineEnd(line.data(), line.data() + line.size())) {
    printItem(line, PrintEnding::lineEnd);
    return true;
  }
  if (itemStartsNewRow(line.size(), column_ - 1, streamColumns)) stream_.put("\r\n");
  stream_.put(line);
  stream_.put("\r\n");
  column_ = 1;
  return true;
}

ScreenState StreamOutput::screen() const {
  ScreenState shown = screen_;
  if (clearedWith_) {
    for (int row = 1; row <= shown.rows; ++row) shown.clearRow(row, *clearedWith_);
  }
  return shown;
}

}  // namespace quorvex
