// The console rules on the screen model and on the redirected stream: the
// character rule with its controls, the line end and the window's scrolling,
// the item rule that never breaks an item that fits, the 14-column zones,
// clearing, the window, the colour attribute, the key poll and the date.
#include "screen/console.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basic/number_text.hpp"

namespace quorvex {

namespace {

constexpr int zoneWidth = 14;
constexpr int tabWidth = 8;
// An item this long starts a new row even when it would fit.
constexpr std::size_t longItem = 256;
// The stream counts its column against a row of this width.
constexpr int streamColumns = 80;

constexpr std::uint8_t bellCode = 7;
constexpr std::uint8_t tabCode = 9;
constexpr std::uint8_t lineFeedCode = 10;
constexpr std::uint8_t homeCode = 11;
constexpr std::uint8_t formFeedCode = 12;
constexpr std::uint8_t returnCode = 13;
constexpr std::uint8_t rightCode = 28;
constexpr std::uint8_t leftCode = 29;
constexpr std::uint8_t upCode = 30;
constexpr std::uint8_t downCode = 31;

constexpr std::array<bool, 256> controlCodes = [] {
  std::array<bool, 256> table{};
  for (std::uint8_t code : {bellCode, tabCode, lineFeedCode, homeCode, formFeedCode, returnCode,
                            rightCode, leftCode, upCode, downCode})
    table[code] = true;
  return table;
}();

std::uint8_t codeOf(char c) {
  return static_cast<std::uint8_t>(c);
}

// Whether an item of that length, printed with k columns of the row used,
// starts on a new row.
bool itemStartsNewRow(std::size_t length, int used, int columns) {
  if (used == 0) return false;
  return length >= longItem || static_cast<long>(length) > static_cast<long>(columns - used);
}

// The first byte 13 or 10 in [from, to), or to. Sixteen bytes at a time
// where SSE2 is there; a short text is looked at byte by byte.
const char* findLineEndByte(const char* from, const char* to) {
#if defined(__SSE2__)
  if (to - from >= 16) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    auto hits = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn))));
    };
    for (; to - from >= 16; from += 16) {
      if (const unsigned mask = hits(from); mask != 0) return from + __builtin_ctz(mask);
    }
    if (from == to) return to;
    // The last bytes: the sixteen that end at to, without those already seen.
    const auto seen = static_cast<unsigned>(16 - (to - from));
    const unsigned mask = hits(to - 16) >> seen;
    return mask != 0 ? from + __builtin_ctz(mask) : to;
  }
#endif
  while (from != to && *from != '\n' && *from != '\r') ++from;
  return from;
}

// Whether [from, to) holds a byte 13 or 10 at all: the answer for almost
// every echoed line is no, found with a few overlapping loads instead of a
// search.
bool holdsLineEndByte(const char* from, const char* to) {
  const auto size = static_cast<std::size_t>(to - from);
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    auto hits = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn));
    };
    __m128i found = hits(to - 16);
    for (; to - from > 16; from += 16) found = _mm_or_si128(found, hits(from));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  if (size >= 8) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t tops = 0x8080808080808080ULL;
    auto holds = [](std::uint64_t eight) {
      const std::uint64_t lineFeeds = eight ^ (ones * '\n');
      const std::uint64_t returns = eight ^ (ones * '\r');
      return (((lineFeeds - ones) & ~lineFeeds) | ((returns - ones) & ~returns)) & tops;
    };
    auto load = [](const char* at) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, at, 8);
      return eight;
    };
    std::uint64_t found = holds(load(to - 8));
    for (; to - from > 8; from += 8) found |= holds(load(from));
    return found != 0;
  }
  for (; from != to; ++from) {
    if (*from == '\n' || *from == '\r') return true;
  }
  return false;
}

// Whether [from, to) holds a byte below 32. Sixteen bytes at a time where
// SSE2 is there (the last load overlapping the one before); a short text
// simply answers yes, and the caller looks at it byte by byte.
bool holdsByteBelow32(const char* from, const char* to) {
#if defined(__SSE2__)
  if (to - from >= 16) {
    const __m128i highestLow = _mm_set1_epi8(31);
    auto lows = [&](const char* at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_cmpeq_epi8(_mm_max_epu8(bytes, highestLow), highestLow);
    };
    __m128i found = lows(to - 16);
    for (; to - from > 16; from += 16) found = _mm_or_si128(found, lows(from));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  return from != to;
}

}  // namespace

Console::Console(const ConsoleSetup& setup)
    : screen_(std::max(setup.rows, 1), 80),
      painter_(setup.painter),
      stream_(setup.stream),
      keys_(setup.keys),
      clock_(setup.clock),
      inputIsConsole_(setup.inputIsConsole),
      outputIsConsole_(setup.outputIsConsole),
      closingPause_(setup.closingPause) {
  screen_.printRow = std::clamp(setup.cursorRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(setup.cursorColumn, 1, screen_.columns);
}

// The first operation that shows something: the painter takes the display
// over, and a cursor on the last row moves up into the window, which scrolls
// by one row to make room.
void Console::touch() {
  if (touched_) return;
  touched_ = true;
  if (painter_ != nullptr) painter_->start(screen_);
  screen_.printRow = std::clamp(screen_.printRow, 1, screen_.rows);
  screen_.printColumn = std::clamp(screen_.printColumn, 1, screen_.columns);
  if (screen_.rows > 1 && screen_.printRow == screen_.rows) {
    screen_.printRow = screen_.rows - 1;
    scrollWindow();
  }
}

void Console::drawn() {
  if (painter_ != nullptr) painter_->changed(screen_);
}

void Console::scrollWindow() {
  applyPendingClear();
  screen_.scrollUp(screen_.windowTop, screen_.windowBottom, 1, screen_.attribute);
  if (painter_ != nullptr) painter_->scrolled(screen_, screen_.windowTop, screen_.windowBottom, 1);
}

void Console::newLine() {
  screen_.printColumn = 1;
  if (screen_.printRow == screen_.windowBottom || screen_.printRow == screen_.rows) {
    scrollWindow();
    screen_.printRow = screen_.windowBottom;
  } else {
    ++screen_.printRow;
  }
}

void Console::clearWindow() {
  for (int row = screen_.windowTop; row <= screen_.windowBottom; ++row)
    screen_.clearRow(row, screen_.attribute);
  screen_.clearRow(screen_.rows, screen_.attribute);
  screen_.printRow = screen_.windowTop;
  screen_.printColumn = 1;
}

void Console::putGlyph(std::uint8_t code) {
  if (screen_.printColumn > screen_.columns) newLine();
  ScreenCell& cell = screen_.at(screen_.printRow, screen_.printColumn);
  cell.code = code;
  cell.attribute = screen_.attribute;
  cell.written = true;
  ++screen_.printColumn;
}

void Console::putCode(std::uint8_t code) {
  if (!controlCodes[code]) {
    putGlyph(code);
    return;
  }
  ScreenState& s = screen_;
  auto insideWindow = [&s](int row) { return row >= s.windowTop && row <= s.windowBottom; };
  switch (code) {
    case bellCode:
      if (painter_ != nullptr) painter_->bell();
      break;
    case tabCode:
      do putGlyph(' ');
      while ((s.printColumn - 1) % tabWidth != 0);
      break;
    case lineFeedCode:
    case returnCode:
      newLine();
      break;
    case homeCode:
      s.printRow = s.windowTop;
      s.printColumn = 1;
      break;
    case formFeedCode:
      clearWindow();
      break;
    case rightCode:
      if (s.printColumn < s.columns) {
        ++s.printColumn;
      } else if (insideWindow(s.printRow + 1)) {
        ++s.printRow;
        s.printColumn = 1;
      }
      break;
    case leftCode:
      if (s.printColumn > 1) {
        s.printColumn = std::min(s.printColumn, s.columns + 1) - 1;
      } else if (insideWindow(s.printRow - 1)) {
        --s.printRow;
        s.printColumn = s.columns;
      }
      break;
    case upCode:
      if (insideWindow(s.printRow - 1)) --s.printRow;
      break;
    case downCode:
      if (insideWindow(s.printRow + 1)) ++s.printRow;
      break;
    default:
      break;
  }
}

// The character rule for a whole text: runs of glyphs are copied into the
// row at once, controls one by one.
void Console::putText(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    if (controlCodes[codeOf(*p)]) {
      putCode(codeOf(*p++));
      continue;
    }
    if (screen_.printColumn > screen_.columns) newLine();
    // Glyphs up to the next control or the end of the row, in one go.
    const std::ptrdiff_t room = screen_.columns - screen_.printColumn + 1;
    const char* const stop = p + std::min(room, end - p);
    // Most runs hold no byte below 32 at all (every control is one): then
    // the run ends at the stop, found with a few overlapping loads.
    const char* q = holdsByteBelow32(p, stop) ? p : stop;
    while (q != stop) {
      // Eight at a time while none is below 32 (every control is).
      std::uint64_t eight = 0;
      if (stop - q >= 8) {
        std::memcpy(&eight, q, 8);
        if (((eight - 0x2020202020202020U) & ~eight & 0x8080808080808080U) == 0) {
          q += 8;
          continue;
        }
      }
      if (controlCodes[codeOf(*q)]) break;
      ++q;
    }
    const std::uint8_t attribute = screen_.attribute;
    ScreenCell* cell = &screen_.at(screen_.printRow, screen_.printColumn);
    const auto count = static_cast<std::size_t>(q - p);
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen cells at a time: each code widened to code, attribute,
    // written, 0 (the four bytes of a cell).
    static_assert(sizeof(ScreenCell) == 4 && offsetof(ScreenCell, code) == 0 &&
                  offsetof(ScreenCell, attribute) == 1 && offsetof(ScreenCell, written) == 2);
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    const __m128i writtenMarks = _mm_set1_epi16(1);
    auto storeSixteen = [&](std::size_t at) {
      const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i low = _mm_unpacklo_epi8(codes, attributes);
      const __m128i high = _mm_unpackhi_epi8(codes, attributes);
      const __m128i cells[4] = {
          _mm_unpacklo_epi16(low, writtenMarks), _mm_unpackhi_epi16(low, writtenMarks),
          _mm_unpacklo_epi16(high, writtenMarks), _mm_unpackhi_epi16(high, writtenMarks)};
      std::memcpy(static_cast<void*>(cell + at), cells, sizeof cells);
    };
    auto storeEight = [&](std::size_t at) {
      const __m128i codes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
      const __m128i low = _mm_unpacklo_epi8(codes, attributes);
      const __m128i cells[2] = {_mm_unpacklo_epi16(low, writtenMarks),
                                _mm_unpackhi_epi16(low, writtenMarks)};
      std::memcpy(static_cast<void*>(cell + at), cells, sizeof cells);
    };
    if (count >= 16) {
      for (; i + 16 <= count; i += 16) storeSixteen(i);
      // The rest as the sixteen cells that end the run, partly stored again.
      if (i < count) storeSixteen(count - 16);
      i = count;
    } else if (count >= 8) {
      storeEight(0);
      storeEight(count - 8);
      i = count;
    }
#endif
    for (; i < count; ++i) cell[i] = ScreenCell{codeOf(p[i]), attribute, true};
    screen_.printColumn += static_cast<int>(count);
    p = q;
  }
}

void Console::item(std::string_view text, PrintEnding ending) {
  touch();
  applyPendingClear();
  if (itemStartsNewRow(text.size(), screen_.printColumn - 1, screen_.columns)) newLine();
  putText(text);
  switch (ending) {
    case PrintEnding::noLineEnd:
      break;
    case PrintEnding::lineEnd:
      newLine();
      break;
    case PrintEnding::nextZone: {
      const int used = screen_.printColumn - 1;
      const int blanks = zoneWidth - used % zoneWidth;
      if (blanks + zoneWidth > screen_.columns - used) {
        if (used != 0) newLine();
      } else {
        for (int i = 0; i < blanks; ++i) putGlyph(' ');
      }
      break;
    }
  }
  drawn();
}

void Console::streamLineEnd() {
  stream_->put("\r\n");
  streamColumn_ = 1;
}

// Bytes go out as they are, except that 13 and 10 each become 13 10; the
// column counts on past the row's end.
void Console::streamText(std::string_view text) {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  if (!holdsLineEndByte(begin, end)) {
    stream_->put(text);
    streamColumn_ += static_cast<int>(text.size());
    return;
  }
  for (const char* p = findLineEndByte(begin, end); p != end; p = findLineEndByte(begin, end)) {
    stream_->put(std::string_view(begin, static_cast<std::size_t>(p - begin)));
    streamLineEnd();
    begin = p + 1;
  }
  stream_->put(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  streamColumn_ += static_cast<int>(end - begin);
}

void Console::streamItem(std::string_view text, PrintEnding ending) {
  if (itemStartsNewRow(text.size(), streamColumn_ - 1, streamColumns)) streamLineEnd();
  streamText(text);
  switch (ending) {
    case PrintEnding::noLineEnd:
      break;
    case PrintEnding::lineEnd:
      streamLineEnd();
      break;
    case PrintEnding::nextZone: {
      const int used = streamColumn_ - 1;
      const int blanks = zoneWidth - used % zoneWidth;
      if (blanks + zoneWidth > streamColumns - used) {
        if (used != 0) streamLineEnd();
      } else {
        static constexpr std::string_view zoneBlanks = "              ";
        stream_->put(zoneBlanks.substr(0, static_cast<std::size_t>(blanks)));
        streamColumn_ += blanks;
      }
      break;
    }
  }
}

void Console::printText(std::string_view text, PrintEnding ending) {
  if (streaming()) {
    streamItem(text, ending);
  } else {
    item(text, ending);
  }
}

void Console::printNumber(Single value, PrintEnding ending) {
  printText(singleText(value) + " ", ending);
}

void Console::clearScreen() {
  touch();
  if (streaming() && painter_ == nullptr) {
    // The window's cells are the same after one clear as after many: only
    // the attribute of the latest counts.
    pendingClearAttribute_ = screen_.attribute;
    screen_.printRow = screen_.windowTop;
    screen_.printColumn = 1;
    return;
  }
  clearWindow();
  drawn();
}

void Console::carryOutPendingClear() const {
  const auto attribute = static_cast<std::uint8_t>(pendingClearAttribute_);
  pendingClearAttribute_ = -1;
  for (int row = screen_.windowTop; row <= screen_.windowBottom; ++row)
    screen_.clearRow(row, attribute);
  screen_.clearRow(screen_.rows, attribute);
}

void Console::setTextWindow(int top, int bottom, const Where& where) {
  if (top < 1 || top > bottom || bottom > screen_.rows)
    failRun(FailureCode::illegalFunctionCall, where);
  if (streaming()) return;
  touch();
  screen_.windowTop = top;
  screen_.windowBottom = bottom;
  screen_.printRow = top;
  screen_.printColumn = 1;
  drawn();
}

void Console::setColour(int foreground, int background, const Where& where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    failRun(FailureCode::illegalFunctionCall, where);
  touch();
  const int blink = foreground >= 16 ? 128 : 0;
  screen_.attribute = static_cast<std::uint8_t>((background % 8) * 16 + foreground % 16 + blink);
  drawn();
}

Text Console::currentDateText() {
  CalendarDate date = clock_ != nullptr ? clock_->today() : CalendarDate{};
  // Read for every dated line older than the window: the digits by hand.
  if (date.month >= 0 && date.month <= 99 && date.day >= 0 && date.day <= 99 && date.year >= 0 &&
      date.year <= 9999) {
    Text text = "00-00-0000";
    const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    text[0] = digit(date.month / 10);
    text[1] = digit(date.month);
    text[3] = digit(date.day / 10);
    text[4] = digit(date.day);
    text[6] = digit(date.year / 1000);
    text[7] = digit(date.year / 100);
    text[8] = digit(date.year / 10);
    text[9] = digit(date.year);
    return text;
  }
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
  return buffer;
}

void Console::reportLine(std::string_view line) {
  if (streaming()) {
    streamLineEnd();
    streamText(line);
    streamLineEnd();
    return;
  }
  touch();
  newLine();
  putText(line);
  newLine();
  drawn();
}

void Console::closingLine(std::string_view text) {
  if (streaming()) {
    streamLineEnd();
    streamText(text);
    stream_->flush();
    std::this_thread::sleep_for(closingPause_);
    streamLineEnd();
    return;
  }
  touch();
  newLine();
  putText(text);
  // The line must be seen during the pause.
  if (painter_ != nullptr) painter_->finish(screen_);
  std::this_thread::sleep_for(closingPause_);
  newLine();
  drawn();
}

void Console::finish() {
  if (painter_ != nullptr && touched_) painter_->finish(screen_);
  if (stream_ != nullptr) stream_->flush();
}

}  // namespace quorvex
