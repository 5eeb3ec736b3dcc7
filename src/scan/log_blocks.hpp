// The block path of the log scan, as its builds see it: what it keeps from
// one call to the next, the entry of each build, and the headers its rules
// use. The rules themselves are written once, in log_blocks.inc, and
// compiled once for each build (tier) into a namespace of its own:
// log_blocks_plain.cpp for any x86-64 processor, log_blocks_avx2.cpp for
// one with AVX2, BMI1 and BMI2. Which build a scan takes is chosen in
// scan_tier.cpp.
//
// The block path takes the lines that lie whole in the log's buffer straight
// from it, each classified by its trimmed head of 8 bytes without building strings,
// and handles the common ones as the exact steps would; every other line
// goes to the exact steps (LogScan::stepLine) from where it stands, and the
// reading of lines that do not lie whole in the buffer (or hold NUL or byte
// 26) is left to the file table.
#pragma once

// Everything the rules use, included here, outside any build's target
// region: a shared inline function compiled inside one would be taken for
// the others too.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "basic/build_config.hpp"
#include "basic/byte_scan.hpp"
#include "basic/number_reading.hpp"
#include "basic/text_ops.hpp"
#include "log_scan_steps.hpp"
#include "scan/area_table.hpp"
#include "scan/line_head.hpp"
#include "scan/scan_tier.hpp"
#include "screen/console.hpp"

namespace quorvex {

// What the block path keeps from one of its calls to the next, for the
// whole scan.
struct BlockScanMemory {
  Text name;  // an export line's area name, upper-cased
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
  std::array<KnownArea, std::size_t{1} << knownAreaBits> knownAreas{};
  // The head of the last dated line passed over as older than the window,
  // and the date it was tested on (no head of a dated line is 0).
  std::uint64_t olderHead = 0;
  CalendarDate olderDate;
  // The status header's record (its stream string, clear and colours),
  // made for the start and end date strings (the end date as its eight bytes in
  // one word) and day count it was printed for.
  Console::StreamRecord statusLine;
  Text statusStart;
  std::uint64_t statusEndWord = 0;
  Single statusDays = -1;
};

// What the block path makes of a line from its head alone: an undated
// line it shows as plain (a "MESSAGES" line without "EXPORTED :" among
// them), an export line it tallies or hands over, a dated line of that key,
// or one it always hands to the exact steps. The test that holds the block
// path to the native format's reading of every kind of line asks it.
enum class BlockLineKind : std::uint8_t { plain, exportLine, dated, handedOver };
struct BlockLineView {
  BlockLineKind kind = BlockLineKind::handedOver;
  Single dateKey = 0;  // of a dated line
};

// Each build's entry: takes lines from the log's buffer, from the next one
// on, until one has to be read by the file table, or the scan's state or
// the console no longer lets this path take lines. True when a Q stopped
// the scan.
// viewOfLine: the raw line must be followed by its line end in memory.
namespace plain_tier {
bool takeBlockLines(LogScan& scan, BlockScanMemory& memory);
BlockLineView viewOfLine(std::string_view raw);
}  // namespace plain_tier
#if QUORVEX_HAS_AVX2_TIER
namespace avx2_tier {
bool takeBlockLines(LogScan& scan, BlockScanMemory& memory);
BlockLineView viewOfLine(std::string_view raw);
}  // namespace avx2_tier
#endif

}  // namespace quorvex
