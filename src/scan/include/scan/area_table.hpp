// The table of message areas: slots 1 to 1000, filled in order from slot 1,
// each with the area's 8-character name field, its export sum and the day
// marks of its first and latest export lines. tallyExportLine adds one
// export line of the log to it.
//
// An area is known by its whole trimmed name: a name longer than the field
// keeps the whole name beside the field, so that its later lines find the
// same slot, while everything that shows the area shows the field.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "scan/scan_state.hpp"

namespace quorvex {

inline constexpr int areaSlots = 1000;
inline constexpr std::size_t areaNameWidth = 8;

struct AreaRecord {
  FixedField<areaNameWidth> name;  // code 0 first: an empty slot
  double sent = 0;
  double lastDay = 0;
  double firstDay = 0;
  // The whole trimmed name when it is longer than the field, so that a long
  // name finds its own slot again; empty otherwise.
  Text longName;
};

// The name by which a used slot is found: the whole long name, or the
// field without its blanks.
std::string_view areaIdentity(const AreaRecord& record);

struct AreaTable;

// Name to slot, so that the tally costs the same with 1000 areas as with 10.
// It gives what walking the slots from 1 gives: the slot holding the name,
// else the first empty slot, else none (0). It follows the slots as the
// tally fills them, and takes in slots filled directly before its use. It is
// only needed while the log is scanned; should the records have been swapped
// since (the sort), a found slot is checked against its name and the index
// built afresh when it no longer holds it.
class AreaNameIndex {
 public:
  int slotFor(const AreaTable& table, std::string_view name);
  // The tally has filled the empty slot that slotFor gave.
  void filled(const AreaTable& table, int slotNumber, std::string_view name);

 private:
  // Open addressing over a power-of-two table at least twice the slots,
  // each entry a name's hash and its slot; the name itself is compared with
  // the slot's. No node per name, no division.
  struct Entry {
    std::uint64_t hash = 0;
    int slot = 0;  // 0: a free entry
  };
  static constexpr std::size_t entryCount = 2048;
  static_assert(entryCount >= 2 * static_cast<std::size_t>(areaSlots));

  // A name looked up: for one of at most 8 characters also its field as
  // one word (blank-padded), which both the hash and the comparison use.
  struct NameKey {
    std::string_view name;
    std::uint64_t field = 0;
    std::uint64_t hash = 0;
  };
  static NameKey keyOf(std::string_view name);
  static bool holds(const AreaRecord& record, const NameKey& key);
  // The entry of the slot holding the name, or the free entry where it
  // would go. stale: set when an entry of the name's hash points at a slot
  // that holds another name (after a swap of the records, or the rarest of
  // hash collisions), which is passed over.
  Entry& entryFor(const AreaTable& table, const NameKey& key, bool& stale);
  // Keeps an earlier slot of the same name: the walk finds that one first.
  void add(const AreaTable& table, std::string_view name, int slotNumber);
  void catchUp(const AreaTable& table);
  void rebuild(const AreaTable& table);

  std::vector<Entry> entries_;  // entryCount of them once anything is indexed
  int indexedSlots_ = 0;        // slots 1..indexedSlots_ are used and indexed
};

// The areas the operator leaves out, as if their export lines were not in
// the log: those whose whole name matches one of the shell patterns (*, ?
// and [...], by the C library's fnmatch, without regard to case).
class AreaExclusions {
 public:
  void add(std::string_view pattern) { patterns_.emplace_back(pattern); }
  bool empty() const { return patterns_.empty(); }
  bool excludes(std::string_view name);

 private:
  // An excluded name takes no slot, so each of its export lines asks again:
  // the first names found excluded are kept and compared before the
  // patterns are tried.
  static constexpr std::size_t namesKept = 32;
  std::vector<std::string> patterns_;
  std::vector<std::string> excludedNames_;
  std::string subject_;  // the name with its terminating NUL, for fnmatch
};

struct AreaTable {
  std::array<AreaRecord, areaSlots + 1> slots{};  // slot 0 is never written
  AreaNameIndex index;                            // kept by tallyExportLine
  AreaExclusions exclusions;                      // set before the scan

  AreaRecord& slot(int number) { return slots[static_cast<std::size_t>(number)]; }
  const AreaRecord& slot(int number) const { return slots[static_cast<std::size_t>(number)]; }
  // Slots from 1 up to the first empty one, never beyond 1000.
  int usedSlots() const;
};

// What became of an export line.
enum class TallyResult : std::uint8_t {
  counted,
  leftOut,     // a new area while all 1000 slots hold other areas
  passedOver,  // a line that would have ended the run: nothing changed
  excluded,    // an area the operator leaves out: nothing changed
};

// Why an export line was passed over.
enum class PassedOver : std::uint8_t {
  noInAfterCount,   // no "IN", or the first one before the count
  countRefused,     // the number reading refuses the count ("%", "40000%")
  countOutOfRange,  // beyond a 4-byte count ("1E39")
  totalOutOfRange,  // the sum of all counts would leave the 4-byte range
  denormalCount,    // a count below the smallest normal 4-byte real ("1E-40"), added to an area
};

struct TallyOutcome {
  TallyResult result = TallyResult::counted;
  PassedOver reason = PassedOver::noInAfterCount;  // of a line passed over
  std::string_view name;                           // of an area left out (a view of the line)
};

// The warning for a line passed over.
std::string_view passedOverText(PassedOver reason);

// The bound on the sum of the areas' sums without their signs: below it, the
// export total that the bar scale adds up in 4-byte reals, slot by slot,
// cannot leave their range, whatever the order and the rounding of each
// step (1000 steps round by less than a part in 2^13 in all).
inline constexpr double exportTotalLimit = singleRoundsToInfinity * (1.0 - 0x1p-13);

// line: the working form of an export line; exportedPos: the 1-based
// position of "EXPORTED :" in it. Reads state.dayCount, may set
// state.areaCount and state.exportMagnitude. The log is another program's
// file: a line whose count cannot be taken out, or would take the export
// total out of range, is passed over before the table is touched.
TallyOutcome tallyExportLine(std::string_view line, int exportedPos, AreaTable& table,
                             ScanState& state);

// The first half of it: the area's name and the count that an export line
// gives, or why it is passed over, with nothing changed.
struct ExportReading {
  bool taken = false;
  PassedOver refusal = PassedOver::noInAfterCount;  // of a line not taken
  std::string_view name;                            // a view of the line
  Single count = 0;
};
ExportReading readExportLine(std::string_view line, int exportedPos);

// The second half: the count added to the area of the name (trimmed,
// upper-cased, not empty), as addToArea adds it, with what became of it.
TallyOutcome tallyAreaCount(std::string_view name, Single count, AreaTable& table,
                            ScanState& state);

// The second half of the tally: the count added to the slot of the name (a
// trimmed, upper-cased, non-empty name), or to the first empty slot, which
// takes the name; dropped when all slots hold other names. Gives the slot's
// number, 0 when dropped, or with nothing changed totalWouldLeaveRange,
// denormalAdded or excludedArea (a denormal count is an operand that ends the run when it
// is added; a new area only stores it). A slot keeps its name for the rest
// of the scan.
inline constexpr int totalWouldLeaveRange = -1;
inline constexpr int denormalAdded = -2;
// An excluded name takes no slot, a full table or not.
inline constexpr int excludedArea = -3;
int addToArea(std::string_view name, Single count, AreaTable& table, ScanState& state);

// The export magnitude moved for a slot's sum going from before to after:
// false, with nothing changed, when it would reach the limit.
inline bool moveExportMagnitude(double before, double after, ScanState& state) {
  const double magnitude = state.exportMagnitude - std::fabs(before) + std::fabs(after);
  if (magnitude >= exportTotalLimit) return false;
  state.exportMagnitude = magnitude;
  return true;
}

// The count added to a used slot's area: false, with nothing changed, when
// the export total could leave its range. The count must not be denormal
// (addToArea passes such a one over; whole counts never are).
inline bool addToUsedSlot(AreaRecord& record, Single count, ScanState& state) {
  const double sent = record.sent + count;
  if (!moveExportMagnitude(record.sent, sent, state)) return false;
  record.sent = sent;
  record.lastDay = state.dayCount;
  return true;
}

}  // namespace quorvex
