// The block path of the log scan. Each line taken here gets exactly what the
// exact steps would give it; the tests hold the two paths to the same
// stream, table, state and failures on random and mutated logs.
#include "log_blocks.hpp"

#include <bit>

#include "basic/byte_scan.hpp"
#include "basic/number_reading.hpp"
#include "scan/line_head.hpp"

namespace quorvex {
namespace {

// A lower-case word of up to eight bytes, met in any case: the bytes that
// begin with it are the word when, with the bit 32 of its letters set, its
// places equal it (its other bytes stand as they are). Both are made when
// the program is built: an -O2 build that made them at each test spent a
// third of the scan on that.
class WordInAnyCase {
 public:
  template <std::size_t size>
  consteval explicit WordInAnyCase(const char (&lower)[size]) {
    static_assert(size >= 2 && size <= 9, "one to eight letters");
    for (std::size_t place = size - 1; place-- > 0;) {
      const char c = lower[place];
      word_ = word_ << 8 | static_cast<unsigned char>(c);
      caseBits_ = caseBits_ << 8 | (c >= 'a' && c <= 'z' ? 0x20U : 0U);
      places_ = places_ << 8 | 0xFFU;
    }
  }
  [[nodiscard]] bool isIn(std::uint64_t bytes) const {
    return ((bytes | caseBits_) & places_) == word_;
  }

 private:
  std::uint64_t word_ = 0;
  std::uint64_t caseBits_ = 0;
  std::uint64_t places_ = 0;
};
constexpr WordInAnyCase messagesWord("messages");
constexpr WordInAnyCase exportedStart(" exporte");  // an export line's bytes 8 to 15
constexpr WordInAnyCase exportedEnd("orted : ");    // and 12 to 19
constexpr WordInAnyCase inAfterCount(" in");

constexpr std::size_t countStart = 20;      // after "MESSAGES EXPORTED : "
constexpr std::size_t mostCountDigits = 7;  // exact in a Single
constexpr std::string_view lineEndBytes = "\r\n";

char byteOf(std::uint64_t word, int place) {
  return static_cast<char>(word >> (8 * place));
}
bool isDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// What the working head of a line makes of it.
enum class HeadKind : std::uint8_t {
  plain,     // its key reads 0: an undated line, not "MESSAGES"
  messages,  // the same, and its head is "MESSAGES"
  dated,     // its key is six digits reading above 1
  other,     // anything else: the exact steps
};

// The first eight bytes of a line's trimmed form, as one word as they are
// (its working head but for case), when that form has at least 8
// characters and no blank at its end (so that it is the raw line from lead
// on); false otherwise. Both this and kindOf are kept inline in the loops
// of every line: as calls they cost the scan 7% (paired runs on a 200 MB
// log). The line's bytes are followed by its line end, which ends the
// blanks without a test of the length.
[[gnu::always_inline]] inline bool rawHeadOf(std::string_view raw, std::uint64_t& head,
                                             std::size_t& lead) {
  lead = 0;
  while (raw.data()[lead] == ' ') ++lead;
  if (raw.size() - lead < workingHeadLength || raw.back() == ' ') return false;
  head = loadEight(raw.data() + lead);
  return true;
}

// The key text is the head's characters 7, 8, 1, 2, 4 and 5 (its bytes 6,
// 7, 0, 1, 3 and 4). One whose first character cannot begin a number reads
// 0; six digits read as the number they write; six letters hold no digit
// and read 0. None of this depends on case: the head may be upper-cased or
// as the line has it.
constexpr std::uint64_t keyTops = 0x8080008080008080ULL;

[[gnu::always_inline]] inline std::array<char, 6> keyOf(std::uint64_t head) {
  return {byteOf(head, 6), byteOf(head, 7), byteOf(head, 0),
          byteOf(head, 1), byteOf(head, 3), byteOf(head, 4)};
}
// The marks of the key's places that are letters, in either case.
[[gnu::always_inline]] inline std::uint64_t keyLetterMarks(std::uint64_t head) {
  return markCapitalLetters(head & ~eachByte(0x20)) & keyTops;
}

// The plain line is told first, on one byte, before the key is looked at.
[[gnu::always_inline]] inline HeadKind kindOf(std::uint64_t head, Single& dateKey) {
  if (!mayBeginNumber(byteOf(head, 6))) return HeadKind::plain;
  if ((markDigits(head) & keyTops) == keyTops) {
    std::int32_t value = 0;
    for (char c : keyOf(head)) value = value * 10 + (c - '0');
    if (value <= 1) return HeadKind::other;
    dateKey = static_cast<Single>(value);
    return HeadKind::dated;
  }
  if (keyLetterMarks(head) == keyTops)
    return messagesWord.isIn(head) ? HeadKind::messages : HeadKind::plain;
  return HeadKind::other;
}

// Whether kindOf makes a head plain or messages (the two kinds that a log
// passed over passes over alike), in one test without a branch for each
// character: the key cannot begin a number, or it is six letters.
[[gnu::always_inline]] inline bool plainOrMessages(std::uint64_t head) {
  const std::uint64_t letters = keyLetterMarks(head);
  // Zero when both fail: the number start as 0 or all bits, the letters as
  // the key's marks that are missing.
  const std::uint64_t numberStart = 0 - std::uint64_t{mayBeginNumber(byteOf(head, 6))};
  return (numberStart & (letters ^ keyTops)) == 0;
}

// What the block path knows of a line from its head.
struct LineKind {
  HeadKind kind = HeadKind::other;
  std::size_t lead = 0;
  Single dateKey = 0;
};
[[gnu::always_inline]] inline LineKind kindOfLine(std::string_view raw) {
  LineKind line;
  std::uint64_t head = 0;
  if (rawHeadOf(raw, head, line.lead)) line.kind = kindOf(head, line.dateKey);
  return line;
}

// A stream that keeps what it is given, for the header's text.
class TextSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const Text& bytes() const { return bytes_; }

 private:
  Text bytes_;
};

}  // namespace

// The lines of the buffer's unread bytes, found through the masks of the
// bytes up to 26 (their line bytes among them), 64 bytes at a time.
struct PlainMasks {
  static std::uint64_t of(const char* at) { return lowByteMask(at); }
};
#if defined(QUORVEX_HAS_AVX2_TIER)
struct Avx2Masks {
  [[gnu::target("avx2")]] static std::uint64_t of(const char* at) { return lowByteMaskAvx2(at); }
};
#endif

template <class Masks>
class BlockScan::CursorOf {
 public:
  explicit CursorOf(std::string_view bytes)
      : begin_(bytes.data()), end_(bytes.data() + bytes.size()), at_(begin_), chunk_(begin_) {
    load();
  }

  // The line from the next byte on, when it lies whole here and its end is
  // known: ended by LF, by CR LF, or by a CR with a byte after it, holding
  // no NUL or byte 26, and shorter than the longest text (a longer one is
  // cut, with a warning, by the file table). False otherwise; the line is
  // then left to the file table, and the cursor is not used again. Kept
  // inline in the loops of every line, as rawHeadOf is (an -O2 build calls
  // it otherwise).
  [[gnu::always_inline]] bool next(Line& line) {
    const char* stop = nextStop();
    for (;;) {
      if (stop == end_) return false;
      if (*stop == 13 || *stop == 10) break;
      if (*stop == 0 || *stop == 26) return false;
      stop = nextStop();  // another control: a byte of the line
    }
    if (stop - at_ >= maxTextLength) return false;
    line.next = stop + 1;
    line.crLf = false;
    if (*stop == 13) {
      if (line.next == end_) return false;
      if (*line.next == 10) {
        nextStop();
        ++line.next;
        line.crLf = true;
      }
    }
    line.raw = std::string_view(at_, static_cast<std::size_t>(stop - at_));
    return true;
  }
  void take(const Line& line) { at_ = line.next; }
  const char* at() const { return at_; }
  std::size_t taken() const { return static_cast<std::size_t>(at_ - begin_); }

 private:
  [[gnu::always_inline]] const char* nextStop() {
    while (mask_ == 0) {
      if (end_ - chunk_ <= static_cast<std::ptrdiff_t>(lineMaskWidth)) return end_;
      chunk_ += lineMaskWidth;
      load();
    }
    const char* stop = chunk_ + std::countr_zero(mask_);
    mask_ &= mask_ - 1;
    return stop;
  }
  void load() {
    const auto left = static_cast<std::size_t>(end_ - chunk_);
    mask_ = left >= lineMaskWidth ? Masks::of(chunk_) : lowByteMaskReference(chunk_, left);
  }

  const char* begin_;
  const char* end_;
  const char* at_;     // the next line's first byte
  const char* chunk_;  // the 64 bytes that mask_ marks
  std::uint64_t mask_ = 0;
};

// The loops of every line are built twice: for any x86-64 processor, and
// for one with AVX2 (with BMI1 and BMI2), where the whole block path is
// built for it. That takes 3% off a scan inside the window and 12% off one
// passing over an old log (paired runs on a 200 MB log).
bool BlockScan::run(bool plainOnly) {
#if defined(QUORVEX_HAS_AVX2_TIER)
  static const bool avx2 = hasAvx2();
  if (avx2 && !plainOnly) return runWithAvx2();
#else
  static_cast<void>(plainOnly);
#endif
  return runWith<PlainMasks>();
}

#if defined(QUORVEX_HAS_AVX2_TIER)
[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] bool BlockScan::runWithAvx2() {
  return runWith<Avx2Masks>();
}
#else
bool BlockScan::runWithAvx2() {
  return runWith<PlainMasks>();
}
#endif

template <class Masks>
bool BlockScan::runWith() {
  CursorOf<Masks> cursor(scan_.files.unreadBytes(scan_.log));
  Outcome outcome = Outcome::stateChanged;
  while (outcome == Outcome::stateChanged) {
    const ScanState& state = scan_.state;
    if (state.skipping) {
      // Passing over happens only before the window opens.
      if (state.startKey != 0) break;
      outcome = passOver(cursor);
      continue;
    }
    ByteSink* stream = scan_.console.streamAtLineStart();
    if (stream == nullptr || !scan_.console.keysUsedUp()) break;
    outcome = echoWindow(cursor, *stream);
  }
  scan_.files.skipBytes(scan_.log, cursor.taken());
  return outcome == Outcome::stopped;
}

// Lines after a dated line older than the window: no echo, no tally, no
// poll; each older dated line shows a dot.
template <class Masks>
BlockScan::Outcome BlockScan::passOver(CursorOf<Masks>& cursor) {
  // The dots of the older lines go out together before anything else.
  std::size_t dots = 0;
  auto putDots = [&] { scan_.console.printTextRepeated(".", PrintEnding::noLineEnd, dots); };
  Line line;
  while (cursor.next(line)) {
    cursor.take(line);
    ++scan_.linesRead;
    std::uint64_t head = 0;
    std::size_t lead = 0;
    const bool headed = rawHeadOf(line.raw, head, lead);
    // Most lines of such a log: one branch for them, taken nearly always
    // (telling plain from export lines first costs a branch that mixed
    // lines mispredict), on the head as it is.
    if (headed && plainOrMessages(head)) continue;
    Single dateKey = 0;
    if (headed && kindOf(head, dateKey) == HeadKind::dated) {
      const std::array<char, 6> key = keyOf(head);
      const CalendarDate today = scan_.console.currentDate();
      // The same head on the same date as the last older line: its key too.
      if ((head == olderHead_ && today == olderDate_) ||
          scan_.testWindow(std::string_view(key.data(), key.size()), today) ==
              LogScan::WindowTest::older) {
        olderHead_ = head;
        olderDate_ = today;
        ++dots;
        continue;
      }
      putDots();
      // It opens the window, with the date just read.
      return scan_.stepLine(line.raw, &today) ? Outcome::stopped : Outcome::stateChanged;
    }
    putDots();
    return scan_.stepLine(line.raw) ? Outcome::stopped : Outcome::stateChanged;
  }
  putDots();
  return Outcome::readExactly;
}

// An export line of the common shape, "MESSAGES EXPORTED : " in any case,
// 1 to 7 digits, " IN" and the area's name after blanks, tallied as the
// exact steps tally it: true. False for any other, which is left untouched
// for the exact steps (a count such as 1E-40, which may be denormal, among
// them: only digits are taken). The head is "MESSAGES", the line has no blank at its
// end, and its line end follows it in the buffer. Kept inline in the echo
// loop: a call there costs the scan 4%.
[[gnu::always_inline]] inline bool BlockScan::tallyCommonExport(std::string_view raw,
                                                                std::size_t lead) {
  const char* const at = raw.data() + lead;
  const std::size_t length = raw.size() - lead;
  if (length <= countStart + 4) return false;
  if (!exportedStart.isIn(loadEight(at + 8)) || !exportedEnd.isIn(loadEight(at + 12))) {
    return false;
  }
  std::size_t place = countStart;
  std::int32_t count = 0;
  // The line end after the line ends the digits and the blanks.
  while (place < countStart + mostCountDigits && isDigit(at[place])) {
    count = count * 10 + (at[place] - '0');
    ++place;
  }
  if (place == countStart || length < place + 4 || !inAfterCount.isIn(loadFour(at + place))) {
    return false;
  }
  std::size_t nameStart = place + 3;
  while (at[nameStart] == ' ') ++nameStart;
  if (nameStart == length) return false;  // no name: NONAME, left to the exact steps
  const std::size_t nameLength = length - nameStart;
  const auto value = static_cast<Single>(count);
  KnownArea* known = nullptr;
  KnownArea key;
  if (nameLength <= 2 * areaNameWidth) {
    // The line's last eight bytes end with the name; a name of 9 to 16
    // characters is also told by its first eight.
    std::uint64_t last = loadEight(at + length - areaNameWidth);
    if (nameLength < areaNameWidth) {
      last = last >> (8 * (areaNameWidth - nameLength)) | eachByte(' ') << (8 * nameLength);
    }
    key.field = upperCaseEight(last);
    if (nameLength > areaNameWidth) key.head = upperCaseEight(loadEight(at + nameStart));
    key.length = static_cast<std::uint32_t>(nameLength);
    const std::uint64_t mixed = key.field ^ (key.head * 0xC2B2AE3D27D4EB4FULL) ^ key.length;
    known = &knownAreas_[(mixed * 0x9E3779B97F4A7C15ULL) >> (64 - knownAreaBits)];
    if (known->slot != 0 && known->field == key.field && known->head == key.head &&
        known->length == key.length) {
      // A count that could take the export total out of range is left to
      // the exact steps, which pass the line over.
      return addToUsedSlot(scan_.table.slot(known->slot), value, scan_.state);
    }
  }
  name_.resize(nameLength);
  upperCaseBytes(at + nameStart, nameLength, name_.data());
  const int slot = addToArea(name_, value, scan_.table, scan_.state);
  if (slot < 0) return false;  // passed over, which the exact steps warn of
  if (slot == 0) scan_.noteLeftOut(name_);
  if (known != nullptr && slot > 0) {
    key.slot = slot;
    *known = key;
  }
  return true;
}

// Lines echoed to the redirected stream, which stands at the start of a
// row, with no key to wait for. A run of lines ended by CR LF is its own
// echo and goes out as one piece.
template <class Masks>
BlockScan::Outcome BlockScan::echoWindow(CursorOf<Masks>& shared, ByteSink& stream) {
  // The cursor and the line count in locals, which stay in registers, and
  // handed back before any step that may read them: 3.5% of the scan.
  CursorOf<Masks> cursor = shared;
  std::uint64_t linesRead = scan_.linesRead;
  auto handBack = [&] {
    shared = cursor;
    scan_.linesRead = linesRead;
  };
  const char* runStart = cursor.at();
  auto putRun = [&] {
    if (cursor.at() != runStart) {
      stream.put(std::string_view(runStart, static_cast<std::size_t>(cursor.at() - runStart)));
    }
  };
  Line line;
  while (cursor.next(line)) {
    const LineKind seen = kindOfLine(line.raw);
    const HeadKind kind = seen.kind;
    if (kind == HeadKind::plain ||
        (kind == HeadKind::messages && tallyCommonExport(line.raw, seen.lead))) {
      ++linesRead;
      if (line.crLf) {
        cursor.take(line);
        continue;
      }
      putRun();
      stream.put(line.raw);
      stream.put(lineEndBytes);
      cursor.take(line);
      runStart = cursor.at();
      continue;
    }
    putRun();
    cursor.take(line);
    runStart = cursor.at();
    ++linesRead;
    if (kind == HeadKind::dated && scan_.state.startKey != 0) {
      datedInWindow(line.raw, seen.dateKey, stream);
      continue;
    }
    handBack();
    return scan_.stepLine(line.raw) ? Outcome::stopped : Outcome::stateChanged;
  }
  putRun();
  handBack();
  return Outcome::readExactly;
}

// A dated line once the window is open: the date counted, the header
// redrawn with the line in it (and so not echoed).
void BlockScan::datedInWindow(std::string_view raw, Single dateKey, ByteSink& stream) {
  ScanState& state = scan_.state;
  countDatedLine(state, dateKey, raw);
  // The end text is the line's first eight bytes (a dated line has more).
  const std::uint64_t endWord = loadEight(raw.data());
  if (!headerKept_ || headerDays_ != state.dayCount || headerEndWord_ != endWord ||
      headerStart_ != state.startText) {
    // The header of an empty dated line, drawn by the exact steps on a
    // stream of its own: the prefix, then the empty line's line end.
    TextSink sink;
    ConsoleSetup setup;
    setup.stream = &sink;
    Console scratch(setup);
    drawStatusHeader(state, std::string_view(), scratch);
    scratch.finish();
    const Text& bytes = sink.bytes();
    headerPrefix_.assign(bytes, 0, bytes.size() - lineEndBytes.size());
    const std::size_t rowEnd = headerPrefix_.rfind(lineEndBytes);
    headerUsed_ = static_cast<int>(rowEnd == Text::npos
                                       ? headerPrefix_.size()
                                       : headerPrefix_.size() - rowEnd - lineEndBytes.size());
    headerStart_ = state.startText;
    headerEndWord_ = endWord;
    headerDays_ = state.dayCount;
    headerKept_ = true;
  }
  if (headerUsed_ > streamColumns) {
    // The empty line began a row of its own: not the prefix of every line.
    drawStatusHeader(state, raw, scan_.console);
    return;
  }
  beginStatusHeader(scan_.console);
  stream.put(headerPrefix_);
  if (itemStartsNewRow(raw.size(), headerUsed_, streamColumns)) stream.put(lineEndBytes);
  stream.put(raw);
  stream.put(lineEndBytes);
  endStatusHeader(scan_.console);
}

}  // namespace quorvex
