// The block path of the log scan: the lines that lie whole in the log's
// buffer are found for a block at a time (64-byte masks of the line
// bytes), and each is told by its trimmed head of 8 bytes without building
// texts. The common lines are handled here as the exact steps would handle
// them: ordinary lines echoed as runs of their input bytes, export lines of
// the common shape read on the raw bytes, dated lines inside the window
// with a status header whose text is kept for its end date and day count,
// lines passed over before the window opens. Every other line goes to the
// exact steps (LogScan::stepLine) from where it stands, and the reading of
// lines that do not lie whole in the buffer (or hold NUL or byte 26) is
// left to the file table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "basic/text_ops.hpp"
#include "log_scan_steps.hpp"

namespace quorvex {

class BlockScan {
 public:
  explicit BlockScan(LogScan& scan) : scan_(scan) {}

  // Takes lines from the log's buffer, from the next one on, until one has
  // to be read by the file table, or the scan's state or the console no
  // longer lets this path take lines. True when a Q stopped the scan.
  // plainOnly: without the AVX2 tier, where the processor has it.
  bool run(bool plainOnly = false);

 private:
  enum class Outcome : std::uint8_t { readExactly, stateChanged, stopped };
  struct Line {
    std::string_view raw;
    const char* next = nullptr;  // the first byte after its line end
    bool crLf = false;           // ended by CR LF: the bytes are its own echo
  };
  template <class Masks>
  class CursorOf;
  template <class Masks>
  bool runWith();
  bool runWithAvx2();

  template <class Masks>
  Outcome passOver(CursorOf<Masks>& cursor);
  template <class Masks>
  Outcome echoWindow(CursorOf<Masks>& cursor, ByteSink& stream);
  void datedInWindow(std::string_view raw, Single dateKey, ByteSink& stream);
  bool tallyCommonExport(std::string_view raw, std::size_t lead);

  LogScan& scan_;
  Text name_;  // an export line's area name, upper-cased
  // The slots of names of up to 16 characters met so far, by their last
  // eight characters (blank-padded, as one word), their first eight when
  // longer, and their length: a used slot keeps its name for the scan.
  struct KnownArea {
    std::uint64_t field = 0;
    std::uint64_t head = 0;  // 0 for a name of up to 8 characters
    std::uint32_t length = 0;
    int slot = 0;  // 0: none
  };
  static constexpr int knownAreaBits = 12;
  std::array<KnownArea, std::size_t{1} << knownAreaBits> knownAreas_{};
  // The head of the last dated line passed over as older than the window,
  // and the date it was tested on (no head of a dated line is 0).
  std::uint64_t olderHead_ = 0;
  CalendarDate olderDate_;
  // The status header's stream text before its dated line, for the start
  // and end texts (the end text as its eight bytes in one word) and day
  // count it was made for.
  Text headerStart_;
  std::uint64_t headerEndWord_ = 0;
  Single headerDays_ = -1;
  Text headerPrefix_;
  int headerUsed_ = 0;  // columns of its last row that the prefix takes
  bool headerKept_ = false;
};

}  // namespace quorvex
