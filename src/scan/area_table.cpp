// The area table and the tally of export lines: the name is what follows
// the first "IN", the count lies between "EXPORTED :" and that "IN", and
// the area's slot is found by name, or the first empty slot is taken.
#include "scan/area_table.hpp"
#include "basic/number_reading.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/single_real.hpp"

namespace quorvex {
namespace {

constexpr int exportedMarkerLength = 10;  // "EXPORTED :"
constexpr std::string_view noName = "NONAME";

bool isEmptySlot(const AreaRecord& record) {
  return record.name.bytes[0] == 0;
}

// Names are short, so they are compared in place rather than through a
// library call.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

bool AreaExclusions::excludes(std::string_view name) {
  if (patterns_.empty()) return false;
  for (const std::string& known : excludedNames_) {
    if (sameName(known, name)) return true;
  }
  subject_.assign(name);
  // Every pattern is tried, not only up to the first match, so that each
  // one that matches some name is known to.
  bool excluded = false;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (fnmatch(patterns_[i].c_str(), subject_.c_str(), FNM_CASEFOLD) == 0) {
      matched_[i] = true;
      excluded = true;
    }
  }
  if (excluded && excludedNames_.size() < namesKept) excludedNames_.push_back(subject_);
  return excluded;
}

bool AreaExclusions::matches(std::string_view name) const {
  const std::string subject(name);
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    return fnmatch(pattern.c_str(), subject.c_str(), FNM_CASEFOLD) == 0;
  });
}

std::vector<std::string_view> AreaExclusions::unmatchedPatterns() const {
  std::vector<std::string_view> unmatched;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!matched_[i]) unmatched.emplace_back(patterns_[i]);
  }
  return unmatched;
}

std::string_view areaIdentity(const AreaRecord& record) {
  if (!record.longName.empty()) return record.longName;
  return trimBoth(fieldText(record.name));
}

int AreaTable::usedSlots() const {
  int used = 0;
  while (used < areaSlots && !isEmptySlot(slot(used + 1))) ++used;
  return used;
}

AreaNameIndex::NameKey AreaNameIndex::keyOf(std::string_view name) {
  NameKey key{name};
  std::uint64_t hash = name.size() * 0x9E3779B97F4A7C15ULL;
  auto mix = [&hash](std::uint64_t chunk) {
    hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 29;
  };
  if (name.size() <= areaNameWidth) {
    if (name.size() >= 4) {
      // Two overlapping loads of four bytes, so no loop over the characters,
      // joined in a register: stored to memory in two halves and loaded as
      // one word, they would wait for the stores on every name.
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      std::memcpy(&first, name.data(), 4);
      std::memcpy(&last, name.data() + name.size() - 4, 4);
      const std::size_t lastShift = 8 * (name.size() - 4);
      std::uint64_t word = first | std::uint64_t{last} << lastShift;
      if (name.size() < areaNameWidth) word |= 0x2020202020202020ULL << (8 * name.size());
      key.field = word;
    } else {
      std::array<char, areaNameWidth> field{};
      field.fill(' ');
      for (std::size_t i = 0; i < name.size(); ++i) field[i] = name[i];
      std::memcpy(&key.field, field.data(), sizeof key.field);
    }
    mix(key.field);
  } else {
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, name.data() + at, 8);
      mix(chunk);
    }
    if (at != name.size()) {
      std::uint64_t chunk = 0;
      for (std::size_t i = at; i < name.size(); ++i)
        chunk = chunk << 8 | static_cast<std::uint8_t>(name[i]);
      mix(chunk);
    }
  }
  // Mix every bit of the name into the low bits that pick the entry.
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ULL;
  hash ^= hash >> 33;
  key.hash = hash;
  return key;
}

// Whether the record's identity is the name. The names looked up are
// trimmed, so for a short name, a field that does not begin with a blank
// holds it exactly when the field is the name padded with blanks.
bool AreaNameIndex::holds(const AreaRecord& record, const NameKey& key) {
  if (key.name.size() <= areaNameWidth && record.longName.empty() && record.name.bytes[0] != ' ') {
    std::uint64_t field = 0;
    std::memcpy(&field, record.name.bytes.data(), sizeof field);
    return field == key.field;
  }
  return sameName(areaIdentity(record), key.name);
}

AreaNameIndex::Entry& AreaNameIndex::entryFor(const AreaTable& table, const NameKey& key,
                                              bool& stale) {
  if (entries_.empty()) entries_.resize(entryCount);
  constexpr std::size_t mask = entryCount - 1;
  for (std::size_t at = static_cast<std::size_t>(key.hash) & mask;; at = (at + 1) & mask) {
    Entry& entry = entries_[at];
    if (entry.slot == 0) return entry;
    if (entry.hash == key.hash) {
      if (holds(table.slot(entry.slot), key)) return entry;
      stale = true;
    }
  }
}

void AreaNameIndex::add(const AreaTable& table, std::string_view name, int slotNumber) {
  const NameKey key = keyOf(name);
  bool stale = false;
  Entry& entry = entryFor(table, key, stale);
  if (entry.slot != 0) return;
  entry.hash = key.hash;
  entry.slot = slotNumber;
}

void AreaNameIndex::catchUp(const AreaTable& table) {
  while (indexedSlots_ < areaSlots && !isEmptySlot(table.slot(indexedSlots_ + 1))) {
    ++indexedSlots_;
    add(table, areaIdentity(table.slot(indexedSlots_)), indexedSlots_);
  }
}

void AreaNameIndex::rebuild(const AreaTable& table) {
  for (Entry& entry : entries_) entry = Entry{};
  indexedSlots_ = 0;
  catchUp(table);
}

int AreaNameIndex::slotFor(const AreaTable& table, std::string_view name) {
  catchUp(table);
  const NameKey key = keyOf(name);
  bool stale = false;
  int found = entryFor(table, key, stale).slot;
  if (found == 0 && stale) {
    // After a rebuild, an entry with the same hash and another name is a
    // true collision and is skipped again.
    rebuild(table);
    found = entryFor(table, key, stale).slot;
  }
  if (found != 0) return found;
  // Slots 1..indexedSlots_ hold other names and the next one is empty.
  return indexedSlots_ < areaSlots ? indexedSlots_ + 1 : 0;
}

void AreaNameIndex::filled(const AreaTable& table, int slotNumber, std::string_view name) {
  add(table, name, slotNumber);
  if (slotNumber == indexedSlots_ + 1) indexedSlots_ = slotNumber;
}

std::string_view passedOverText(PassedOver reason) {
  switch (reason) {
    case PassedOver::noInAfterCount:
      return "export line not counted: no IN after the count";
    case PassedOver::countRefused:
      return "export line not counted: the count is no number (Type mismatch)";
    case PassedOver::countOutOfRange:
      return "export line not counted: the count is out of range (Overflow)";
    case PassedOver::totalOutOfRange:
      return "export line not counted: the export total would be out of range (Overflow)";
    case PassedOver::denormalCount:
      return "export line not counted: the count is a denormal number (Illegal function call)";
  }
  return "export line not counted";
}

ExportReading readExportLine(std::string_view line, int exportedPos) {
  const int inPos = findText(line, "IN");
  std::string_view name = trimBoth(rightPart(line, textLength(line) - (inPos + 1)));
  if (name.empty()) name = noName;

  // No "IN", or one before the end of the marker, makes the length negative,
  // which the substring would refuse.
  const int countStart = exportedPos + exportedMarkerLength;
  if (inPos - countStart < 0) return {false, PassedOver::noInAfterCount, {}, 0};
  const std::string_view countText = trimBoth(midPart(line, countStart, inPos - countStart));
  const NumberReading reading = readNumber(countText);
  if (reading.refusal) {
    return {false,
            *reading.refusal == FailureCode::typeMismatch ? PassedOver::countRefused
                                                          : PassedOver::countOutOfRange,
            {},
            0};
  }
  if (!fitsSingle(reading.value)) return {false, PassedOver::countOutOfRange, {}, 0};
  return {true, {}, name, static_cast<Single>(reading.value)};
}

TallyOutcome tallyExportLine(std::string_view line, int exportedPos, AreaTable& table,
                             ScanState& state) {
  const ExportReading reading = readExportLine(line, exportedPos);
  if (!reading.taken) return {TallyResult::passedOver, reading.refusal, {}};
  return tallyAreaCount(reading.name, reading.count, table, state);
}

TallyOutcome tallyAreaCount(std::string_view name, Single count, AreaTable& table,
                            ScanState& state) {
  const int slot = addToArea(name, count, table, state);
  if (slot == totalWouldLeaveRange) {
    return {TallyResult::passedOver, PassedOver::totalOutOfRange, {}};
  }
  if (slot == denormalAdded) return {TallyResult::passedOver, PassedOver::denormalCount, {}};
  if (slot == excludedArea) return {TallyResult::excluded, {}, {}};
  if (slot == 0) return {TallyResult::leftOut, {}, name};
  return {TallyResult::counted, {}, {}, slot};
}

int addToArea(std::string_view name, Single count, AreaTable& table, ScanState& state) {
  const int slotNumber = table.index.slotFor(table, name);
  // Only a name without a slot is new to the table, so only it needs the
  // exclusion test.
  if ((slotNumber == 0 || isEmptySlot(table.slot(slotNumber))) && table.exclusions.excludes(name)) {
    return excludedArea;
  }
  if (slotNumber == 0) return 0;  // all 1000 slots hold other areas: drop it
  AreaRecord& record = table.slot(slotNumber);
  if (!isEmptySlot(record)) {
    if (std::fpclassify(count) == FP_SUBNORMAL) return denormalAdded;
    return addToUsedSlot(record, count, state) ? slotNumber : totalWouldLeaveRange;
  }
  if (!moveExportMagnitude(0, count, state)) return totalWouldLeaveRange;
  storeField(record.name, name);
  record.longName.clear();
  if (name.size() > areaNameWidth) record.longName = name;
  record.sent = count;
  record.lastDay = state.dayCount;
  record.firstDay = state.dayCount;
  record.figures = {};
  if (!table.figuresAside.empty()) {
    if (const auto aside = table.figuresAside.find(name); aside != table.figuresAside.end()) {
      record.figures = aside->second;
      table.figuresAside.erase(aside);
    }
  }
  state.areaCount = static_cast<Single>(slotNumber);
  table.index.filled(table, slotNumber, name);
  return slotNumber;
}

void addAreaFigures(std::string_view name, const AreaFigures& figures, int slot, AreaTable& table) {
  if (slot == 0) {
    slot = table.index.slotFor(table, name);
    if (slot == 0) return;  // a new area while the table is full
    if (isEmptySlot(table.slot(slot))) {
      if (table.exclusions.excludes(name)) return;
      if (const auto aside = table.figuresAside.find(name); aside != table.figuresAside.end()) {
        aside->second.add(figures);
      } else if (table.figuresAside.size() < static_cast<std::size_t>(areaSlots)) {
        table.figuresAside.emplace(name, figures);
      } else {
        table.figuresOfTheRest.add(figures);
      }
      return;
    }
  }
  table.slot(slot).figures.add(figures);
}

AreaFigures figureTotals(const AreaTable& table) {
  AreaFigures totals = table.figuresOfTheRest;
  const int used = table.usedSlots();
  for (int slot = 1; slot <= used; ++slot) totals.add(table.slot(slot).figures);
  for (const auto& [name, figures] : table.figuresAside) totals.add(figures);
  return totals;
}

}  // namespace quorvex
