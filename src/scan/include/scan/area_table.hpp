// The table of message areas: slots 1 to 1000, filled in order from slot 1,
// each holding the area's 8-character name field, its export sum and the
// day marks of its first and latest export lines. tallyExportLine adds one
// export line of the log to it.
//
// An area is identified by its whole trimmed name. A name longer than the
// field is also kept whole beside the field, so that its later lines find
// the same slot, while everything that displays the area shows the field.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "scan/scan_state.hpp"

namespace quorvex {

inline constexpr int areaSlots = 1000;
inline constexpr std::size_t areaNameWidth = 8;

// An area's messages exported and imported and its duplicates, for a log
// that records all three (another tosser's), whatever figure the table
// counts.
struct AreaFigures {
  double exported = 0;
  double imported = 0;
  double duplicates = 0;
  void add(const AreaFigures& other) {
    exported += other.exported;
    imported += other.imported;
    duplicates += other.duplicates;
  }
  friend bool operator==(const AreaFigures&, const AreaFigures&) = default;
};

struct AreaRecord {
  FixedField<areaNameWidth> name;  // starts with code 0 in an empty slot
  double sent = 0;
  double lastDay = 0;
  double firstDay = 0;
  // The whole trimmed name when it is longer than the field, so that a
  // long name finds its own slot again; empty otherwise.
  Text longName;
  AreaFigures figures{};  // kept only when the table records figures
};

// The name by which a used slot is looked up: the whole long name, or the
// field without its blanks.
std::string_view areaIdentity(const AreaRecord& record);

struct AreaTable;

// Maps a name to its slot, so that a tally takes the same time with 1000
// areas as with 10. It returns what a walk of the slots from 1 would: the
// slot holding the name, else the first empty slot, else 0. It follows the
// slots as the tally fills them, and picks up slots filled directly before
// it is used. It is needed only while the log is scanned; in case the
// records have been swapped since (by the sort), a found slot is checked
// against its name, and the index is rebuilt when the slot no longer holds
// it.
class AreaNameIndex {
 public:
  int slotFor(const AreaTable& table, std::string_view name);
  // Called when the tally has filled the empty slot that slotFor returned.
  void filled(const AreaTable& table, int slotNumber, std::string_view name);

 private:
  // Open addressing over a power-of-two table at least twice the number of
  // slots; each entry holds a name's hash and its slot, and the name itself
  // is compared with the slot's. There is no node per name and no division.
  struct Entry {
    std::uint64_t hash = 0;
    int slot = 0;  // 0 for a free entry
  };
  static constexpr std::size_t entryCount = 2048;
  static_assert(entryCount >= 2 * static_cast<std::size_t>(areaSlots));

  // A name being looked up. For a name of at most 8 characters it also
  // holds the blank-padded field as one 64-bit word, which both the hash
  // and the comparison use.
  struct NameKey {
    std::string_view name;
    std::uint64_t field = 0;
    std::uint64_t hash = 0;
  };
  static NameKey keyOf(std::string_view name);
  static bool holds(const AreaRecord& record, const NameKey& key);
  // The entry of the slot holding the name, or the free entry where it
  // would go. Sets `stale` when an entry with the name's hash points at a
  // slot that holds another name (after the records were swapped, or on a
  // very rare hash collision); such an entry is skipped.
  Entry& entryFor(const AreaTable& table, const NameKey& key, bool& stale);
  // Keeps an earlier slot of the same name, since a walk would find that
  // one first.
  void add(const AreaTable& table, std::string_view name, int slotNumber);
  void catchUp(const AreaTable& table);
  void rebuild(const AreaTable& table);

  std::vector<Entry> entries_;  // entryCount of them once anything is indexed
  int indexedSlots_ = 0;        // slots 1..indexedSlots_ are used and indexed
};

// The areas that the operator excludes, as if their export lines were not
// in the log: those whose whole name matches one of the shell patterns (*,
// ? and [...], matched by the C library's fnmatch, ignoring case).
class AreaExclusions {
 public:
  void add(std::string_view pattern) {
    patterns_.emplace_back(pattern);
    matched_.push_back(false);
  }
  bool empty() const { return patterns_.empty(); }
  bool excludes(std::string_view name);
  // The same without noting which patterns matched, for the names of lines
  // that the bulletins do not count.
  bool matches(std::string_view name) const;
  // The patterns that no name has matched so far, in the order added.
  std::vector<std::string_view> unmatchedPatterns() const;

 private:
  // An excluded name takes no slot, so each of its export lines is checked
  // again. The first names found to be excluded are kept and compared
  // before the patterns are tried.
  static constexpr std::size_t namesKept = 32;
  std::vector<std::string> patterns_;
  std::vector<bool> matched_;  // of each pattern, whether a name matched it
  std::vector<std::string> excludedNames_;
  std::string subject_;  // the name with its terminating NUL, for fnmatch
};

struct AreaTable {
  std::array<AreaRecord, areaSlots + 1> slots{};  // slot 0 is never written
  AreaNameIndex index;                            // kept by tallyExportLine
  AreaExclusions exclusions;                      // set before the scan
  // The log records imports and duplicates, so each area's figures are
  // kept (addAreaFigures); set before the scan.
  bool recordsFigures = false;
  // The figures of areas that have no slot because none of their lines
  // held the figure counted (an area that only imported, say): they are
  // no area of the bulletins, but count in the totals, and a slot made for
  // the name later takes them. Past areaSlots names the rest are summed.
  std::map<std::string, AreaFigures, std::less<>> figuresAside;
  AreaFigures figuresOfTheRest;

  AreaRecord& slot(int number) { return slots[static_cast<std::size_t>(number)]; }
  const AreaRecord& slot(int number) const { return slots[static_cast<std::size_t>(number)]; }
  // The count of slots from 1 up to the first empty one, at most 1000.
  int usedSlots() const;
};

// The outcome of tallying an export line.
enum class TallyResult : std::uint8_t {
  counted,
  leftOut,     // a new area while all 1000 slots hold other areas
  passedOver,  // skipped, because it would have ended the run; nothing changed
  excluded,    // an area the operator excludes; nothing changed
};

// Why an export line was skipped.
enum class PassedOver : std::uint8_t {
  noInAfterCount,   // no "IN", or the first one before the count
  countRefused,     // the count does not parse as a number ("%", "40000%")
  countOutOfRange,  // beyond the range of a float count ("1E39")
  totalOutOfRange,  // the sum of all counts would leave the range of a float
  denormalCount,    // a count below the smallest normal float ("1E-40"), added to an area
};

struct TallyOutcome {
  TallyResult result = TallyResult::counted;
  PassedOver reason = PassedOver::noInAfterCount;  // for a skipped line
  std::string_view name;                           // of an area left out (a view of the line)
  int slot = 0;                                    // of a line counted
};

// The warning message for a skipped line.
std::string_view passedOverText(PassedOver reason);

// The bound on the sum of the absolute values of the areas' sums. Below
// it, the export total that the bar scale adds up in floats, slot by
// slot, cannot leave their range, whatever the order and the rounding of
// each step (1000 steps round by less than one part in 2^13 in all).
inline constexpr double exportTotalLimit = singleRoundsToInfinity * (1.0 - 0x1p-13);

// `line` is the working form of an export line and `exportedPos` the
// 1-based position of "EXPORTED :" in it. Reads state.dayCount, and may set
// state.areaCount and state.exportMagnitude. The log is another program's
// file, so a line whose count cannot be extracted, or would take the
// export total out of range, is skipped before the table is touched.
TallyOutcome tallyExportLine(std::string_view line, int exportedPos, AreaTable& table,
                             ScanState& state);

// The first half of tallyExportLine: reads the area's name and the count
// from an export line, or why the line is passed over, changing nothing.
struct ExportReading {
  bool taken = false;
  PassedOver refusal = PassedOver::noInAfterCount;  // of a line not taken
  std::string_view name;                            // a view of the line
  Single count = 0;
};
ExportReading readExportLine(std::string_view line, int exportedPos);

// The second half: adds the count to the area of the name (trimmed,
// upper-cased, not empty) as addToArea does, and returns the outcome.
TallyOutcome tallyAreaCount(std::string_view name, Single count, AreaTable& table,
                            ScanState& state);

// Under tallyAreaCount: adds the count to the slot of the name (a
// trimmed, upper-cased, non-empty name), or to the first empty slot, which
// takes the name; the count is dropped when all slots hold other names.
// Returns the slot's index, 0 when the count was dropped, or, with nothing
// changed, totalWouldLeaveRange, denormalAdded or excludedArea (a denormal
// count is an operand that ends the run when it is added; a new area only
// stores it). A slot keeps its name for the rest of the scan.
inline constexpr int totalWouldLeaveRange = -1;
inline constexpr int denormalAdded = -2;
// An excluded name takes no slot, whether the table is full or not.
inline constexpr int excludedArea = -3;
int addToArea(std::string_view name, Single count, AreaTable& table, ScanState& state);

// Adds the figures of one counts line to its area: to the slot given (the
// slot the line was counted in), or, for a line that the table did not
// count (slot 0), to the slot of the name, else aside for the name unless
// it is excluded or the table is full.
void addAreaFigures(std::string_view name, const AreaFigures& figures, int slot, AreaTable& table);

// The figures of every area, those aside included.
AreaFigures figureTotals(const AreaTable& table);

// Updates the export magnitude for a slot's sum that goes from `before` to
// `after`. Returns false, with nothing changed, when it would reach the
// limit.
inline bool moveExportMagnitude(double before, double after, ScanState& state) {
  const double magnitude = state.exportMagnitude - std::fabs(before) + std::fabs(after);
  if (magnitude >= exportTotalLimit) return false;
  state.exportMagnitude = magnitude;
  return true;
}

// Adds the count to a used slot's area. Returns false, with nothing
// changed, when the export total could leave its range. The count must
// not be denormal (addToArea skips such counts; integer counts never are).
inline bool addToUsedSlot(AreaRecord& record, Single count, ScanState& state) {
  const double sent = record.sent + count;
  if (!moveExportMagnitude(record.sent, sent, state)) return false;
  record.sent = sent;
  record.lastDay = state.dayCount;
  return true;
}

}  // namespace quorvex
