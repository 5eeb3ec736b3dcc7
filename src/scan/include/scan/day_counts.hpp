// The counts of each day that a log's lines hold, inside the window or not,
// for the store of history across runs: per area the messages exported
// (and imported and duplicates, where the log records them), how many
// dated lines of the day were seen, and whether the day was seen whole. The
// scan hands each finished day to a DaySink as it goes, so that a log of
// years takes no more memory than one day of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/warnings.hpp"
#include "scan/area_table.hpp"
#include "scan/log_format.hpp"

namespace quorvex {

struct AreaDayTally {
  std::string area;
  std::int64_t exported = 0;
  bool importsGiven = false;
  std::int64_t imported = 0;
  std::int64_t duplicates = 0;
  friend bool operator==(const AreaDayTally&, const AreaDayTally&) = default;
};

// One stretch of a day's lines, from its first dated line up to the next
// line of another day. A day whose dates come back later in the same log
// is handed over again for each stretch; the sink adds them up.
struct ScannedDay {
  std::int32_t day = 0;
  std::int64_t lines = 0;  // its dated lines
  // A line of an earlier day came before the day's first line, and the day
  // is not today: the log holds all of it.
  bool whole = false;
  std::vector<AreaDayTally> areas;  // the areas with a counts line, as first met
  friend bool operator==(const ScannedDay&, const ScannedDay&) = default;
};

class DaySink {
 public:
  virtual ~DaySink() = default;
  virtual void addDay(const ScannedDay& day) = 0;
  // The scan went back to where it began: every day handed over so far is
  // forgotten.
  virtual void dropDays() = 0;
};

// The most bytes of area names kept for the run: past them a new area's
// counts are not kept (with one warning), so that memory stays bounded
// whatever the log holds.
inline constexpr std::size_t dayAreaNameBytes = std::size_t{4} << 20;

class DayCounter {
 public:
  // today: the day number of the date the scan starts on, and its date
  // string (MM-DD-YYYY), which places the two-digit years of the lines.
  DayCounter(DaySink& sink, std::int32_t today, std::string todayText,
             const AreaExclusions* exclusions = nullptr);

  // A dated line, by its key string (YYMMDD); a key whose pieces do not
  // read as a date makes no day.
  // Kept inline in the block path's loops, as is addToSlot: most dated
  // lines repeat the key of the line before.
  [[gnu::always_inline]] void datedLine(std::string_view keyText) {
    if (keyText.size() <= 7 && packedKey(keyText) == lastKey_ && lastDay_ == day_ &&
        day_ != noDay) {
      ++lines_;
      return;
    }
    datedLineOfNewKey(keyText);
  }
  // The same for the block path, by the line's first eight bytes, of which
  // keyOf makes the key: a line with the bytes of the last one has its key.
  template <typename KeyOf>
  [[gnu::always_inline]] void datedHead(std::uint64_t head, KeyOf keyOf) {
    if (head == lastHead_ && lastDay_ == day_ && day_ != noDay) {
      ++lines_;
      return;
    }
    const auto key = keyOf(head);
    datedLine(std::string_view(key.data(), key.size()));
    lastHead_ = head;
  }
  // An area's counts line, its name trimmed and upper-cased. Lines before
  // the first dated line belong to no day the log holds whole and are not
  // kept.
  void addCounts(const AreaCounts& counts);
  // The same for an export count of the area in a slot of the scan's table
  // (whose name is the one the line gave): the block path's quick way.
  [[gnu::always_inline]] void addToSlot(const AreaTable& table, int slot, Single exported) {
    SlotTally& tally = slotTallies_[static_cast<std::size_t>(slot)];
    if (tally.stamp != dayStamp_) [[unlikely]] {
      if (!startSlotDay(table, slot)) return;
    }
    tally.exported += exported;
  }

  // The end of the scan: the day being counted is handed over; it is not
  // whole when the scan stopped before the end of the log.
  void finish(bool stoppedEarly);
  // The scan goes back to where it began: everything counted is dropped,
  // here and in the sink.
  void startAgain();
  // The warning to give at the end, empty for none.
  const std::string& warning() const { return warning_; }

 private:
  static constexpr std::int32_t noDay = INT32_MIN;
  static constexpr int notKept = -2;
  struct Tally {
    double exported = 0;
    double imported = 0;
    double duplicates = 0;
    bool importsGiven = false;
    bool touched = false;
  };
  // Up to 7 characters and the length in one number, to compare at once;
  // a longer key is never the last one.
  static std::uint64_t packedKey(std::string_view key) {
    std::uint64_t packed = key.size();
    for (const char c : key) packed = packed << 8 | static_cast<unsigned char>(c);
    return packed;
  }
  void datedLineOfNewKey(std::string_view keyText);
  int areaOf(std::string_view name);
  // Inline in the block path's loops with addToSlot; the first count of an
  // area in a day is rare and stays out of them.
  [[gnu::always_inline]] void addExported(std::size_t area, Single exported) {
    Tally& tally = tallies_[area];
    if (!tally.touched) [[unlikely]]
      touch(area);
    tally.exported += exported;
  }
  [[gnu::noinline]] void touch(std::size_t area);
  // The first count of a slot's area in the day: false when it is not kept.
  [[gnu::noinline]] bool startSlotDay(const AreaTable& table, int slot);
  void handOver(bool whole);

  DaySink& sink_;
  const std::int32_t today_;
  const std::string todayText_;
  const AreaExclusions* exclusions_;
  // The day being counted and how many of its dated lines were seen.
  std::int32_t day_ = noDay;
  std::int64_t lines_ = 0;
  bool whole_ = false;
  std::int32_t earliest_ = INT32_MAX;  // the earliest day seen before it
  // The last key read and its day, since a day's dated lines repeat it.
  std::uint64_t lastKey_ = 0;  // packed; no key packs to 0
  std::int32_t lastDay_ = noDay;
  std::uint64_t lastHead_ = 0;  // the bytes that gave lastKey_; 0 for none
  // The areas met in the run, each once: an index per name, its counts of
  // the day being counted, and the areas those counts touch.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> areaIndex_;
  std::vector<std::string> areaNames_;
  std::vector<bool> excluded_;
  std::vector<Tally> tallies_;
  std::vector<std::size_t> touched_;
  std::size_t nameBytes_ = 0;
  std::vector<int> slotAreas_;  // per slot of the table: -1 not looked up yet
  // Per slot, the exports of the block path in the day whose stamp it
  // holds, added to the area's tally when the day is handed over: a line
  // of an area the day already holds then costs one test and one sum.
  struct SlotTally {
    std::uint64_t stamp = 0;  // no day has stamp 0
    double exported = 0;
  };
  static constexpr std::uint64_t noStamp = UINT64_MAX;  // no day is being counted
  std::vector<SlotTally> slotTallies_;
  std::vector<int> touchedSlots_;
  std::uint64_t dayStamp_ = noStamp;
  std::uint64_t lastStamp_ = 0;
  ScannedDay handed_;  // kept for its memory
  std::string warning_;
};

}  // namespace quorvex
