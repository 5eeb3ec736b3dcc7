// The block path of the tossers' log formats: the lines that lie whole in
// the read buffer are taken straight from it and read by the format's own
// readLine, called on the final class so that it is inlined, not through
// the interface. A line that opens no date and is plain or an area's counts
// is handled here as the scan's steps would handle it: echoed as its own
// bytes (runs of CR LF lines as one piece) and tallied, or passed over
// before the window (its counts still counted for its day in a history). Any other line (one that
// opens a date, a count refused) goes to the steps with what readLine made of it; the reading of
// lines that do not lie whole in the buffer, or hold NUL or byte 26, is left to the file table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/byte_scan.hpp"
#include "basic/text_ops.hpp"
#include "disk/line_files.hpp"
#include "log_scan_steps.hpp"
#include "scan/area_table.hpp"
#include "scan/log_format.hpp"
#include "screen/console.hpp"

namespace quorvex::tosser {

// A line that lies whole in the buffer and its end: ended by LF, by CR LF,
// or by a CR with a byte after it, holding no NUL or byte 26, and shorter
// than the longest line kept. False otherwise.
struct BufferedLine {
  std::string_view raw;
  const char* next = nullptr;  // the first byte after its line end
  bool crLf = false;           // ended by CR LF: the bytes are its own echo
};

inline bool nextBufferedLine(const char* at, const char* end, BufferedLine& line) {
  const char* stop = findLineByte(at, end);
  if (stop == end || *stop == 0 || *stop == 26) return false;
  if (stop - at >= maxTextLength) return false;
  line.raw = std::string_view(at, static_cast<std::size_t>(stop - at));
  line.next = stop + 1;
  line.crLf = false;
  if (*stop == 13) {
    if (line.next == end) return false;
    if (*line.next == 10) {
      ++line.next;
      line.crLf = true;
    }
  }
  return true;
}

// The used slots of the areas tallied so far, by their names of up to 16
// bytes (as the scan takes them, upper-cased): a counts line of a known
// area goes straight to its slot, without the table's look-up of the name.
// Kept by the format for the whole scan; forgotten when the scan starts
// again, as the table then goes back too.
class KnownAreas {
 public:
  // The slot of the name, or 0 when it is not known.
  int slotOf(std::string_view name) const {
    if (name.empty() || name.size() > 2 * areaNameWidth) return 0;
    const Known key = keyOf(name);
    const Known& known = known_[placeOf(key)];
    return known.head == key.head && known.tail == key.tail && known.length == key.length
               ? known.slot
               : 0;
  }
  void note(std::string_view name, int slot) {
    if (name.empty() || name.size() > 2 * areaNameWidth) return;
    Known key = keyOf(name);
    key.slot = slot;
    known_[placeOf(key)] = key;
  }
  void forget() { known_.fill({}); }

 private:
  struct Known {
    std::uint64_t head = 0;  // the first eight bytes, 0 past the name
    std::uint64_t tail = 0;  // the last eight of a longer name, else 0
    std::uint32_t length = 0;
    int slot = 0;
  };
  static constexpr int placeBits = 10;

  static Known keyOf(std::string_view name) {
    Known key;
    key.length = static_cast<std::uint32_t>(name.size());
    if (name.size() >= 8) {
      key.head = loadEight(name.data());
      if (name.size() > 8) key.tail = loadEight(name.data() + name.size() - 8);
    } else {
      for (std::size_t at = 0; at < name.size(); ++at) {
        key.head |= std::uint64_t{static_cast<unsigned char>(name[at])} << (8 * at);
      }
    }
    return key;
  }
  static std::size_t placeOf(const Known& key) {
    const std::uint64_t mixed = key.head ^ (key.tail * 0xC2B2AE3D27D4EB4FULL) ^ key.length;
    return static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ULL) >> (64 - placeBits));
  }

  std::array<Known, std::size_t{1} << placeBits> known_{};
};

// The format's takeBufferedLines: Format is the final class whose
// readLine and moreCounts are called. True when a Q stopped the scan.
template <class Format>
bool takeBufferedLines(LogScan& scan, Format& format, KnownAreas& known) {
  // The counts of one area: to its known slot, or tallied and its slot
  // kept.
  auto tally = [&scan, &known](const LogLine& counts) {
    const int slot = counts.kind == LogLineKind::areaCounts ? known.slotOf(counts.counts.area) : 0;
    if (slot != 0 && scan.tallyCountsInSlot(counts, slot)) return;
    const int counted = scan.tallyCounts(counts);
    if (counted != 0 && slot == 0) known.note(counts.counts.area, counted);
  };
  FileTable& files = scan.files;
  const std::string_view bytes = files.unreadBytes(scan.log);
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* at = begin;
  BufferedLine taken;
  bool stopped = false;
  bool again = true;
  while (again && !stopped) {
    again = false;
    const ScanState& state = scan.state;
    // Before the window, lines that open no date are passed over without
    // an echo, a tally or a poll of the keys.
    const bool passingOver = state.skipping && state.startKey == 0;
    ByteSink* stream = nullptr;
    if (!passingOver) {
      stream = scan.console.streamAtLineStart();
      if (stream == nullptr || !scan.console.keysUsedUp()) break;
    }
    const char* runStart = at;
    auto putRun = [&] {
      if (stream != nullptr && at != runStart) {
        stream->put(std::string_view(runStart, static_cast<std::size_t>(at - runStart)));
      }
    };
    while (nextBufferedLine(at, end, taken)) {
      const LogLine line = format.readLine(taken.raw);
      const bool opensDate = line.kind != LogLineKind::plain && line.date.key > 1;
      if (!opensDate && line.kind != LogLineKind::countsRefused) {
        ++scan.linesRead;
        if (passingOver) {
          if (scan.dayCounter != nullptr) scan.countPassedOver(line);
        } else {
          if (!taken.crLf) {
            putRun();
            stream->put(taken.raw);
            stream->put("\r\n");
            runStart = taken.next;
          }
          if (line.kind == LogLineKind::areaCounts) {
            tally(line);
            LogLine further;
            while (format.moreCounts(further)) tally(further);
          }
        }
        at = taken.next;
        continue;
      }
      putRun();
      at = taken.next;
      ++scan.linesRead;
      stopped = scan.step(taken.raw, line);
      again = true;
      break;
    }
    if (!again) putRun();
  }
  files.skipBytes(scan.log, static_cast<std::size_t>(at - begin));
  return stopped;
}

}  // namespace quorvex::tosser
