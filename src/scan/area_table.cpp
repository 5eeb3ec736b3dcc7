// The area table and the tally of export lines: the name after the first
// "IN", the count between "EXPORTED :" and that "IN", then the area's slot
// found by name or the first empty one taken.
#include "scan/area_table.hpp"

#include "run/settings.hpp"
#include "scan/single_real.hpp"

namespace quorvex {
namespace {

constexpr int exportedMarkerLength = 10;  // "EXPORTED :"
constexpr std::string_view noName = "NONAME";

bool isEmptySlot(const AreaRecord& record) {
  return record.name.bytes[0] == 0;
}

}  // namespace

std::string_view areaIdentity(const AreaRecord& record) {
  if (!record.longName.empty()) return record.longName;
  return trimBoth(fieldText(record.name));
}

int AreaTable::usedSlots() const {
  int used = 0;
  while (used < areaSlots && !isEmptySlot(slot(used + 1))) ++used;
  return used;
}

void AreaNameIndex::catchUp(const AreaTable& table) {
  while (indexedSlots_ < areaSlots && !isEmptySlot(table.slot(indexedSlots_ + 1))) {
    ++indexedSlots_;
    // emplace keeps an earlier slot of the same name: the walk finds that one first.
    slotOfName_.emplace(areaIdentity(table.slot(indexedSlots_)), indexedSlots_);
  }
}

void AreaNameIndex::rebuild(const AreaTable& table) {
  slotOfName_.clear();
  indexedSlots_ = 0;
  catchUp(table);
}

int AreaNameIndex::slotFor(const AreaTable& table, std::string_view name) {
  catchUp(table);
  auto found = slotOfName_.find(name);
  if (found != slotOfName_.end() && areaIdentity(table.slot(found->second)) != name) {
    rebuild(table);
    found = slotOfName_.find(name);
  }
  if (found != slotOfName_.end()) return found->second;
  // Slots 1..indexedSlots_ hold other names and the next one is empty.
  return indexedSlots_ < areaSlots ? indexedSlots_ + 1 : 0;
}

void AreaNameIndex::filled(int slotNumber, std::string_view name) {
  if (slotOfName_.empty()) slotOfName_.reserve(static_cast<std::size_t>(areaSlots));
  slotOfName_.emplace(name, slotNumber);
  if (slotNumber == indexedSlots_ + 1) indexedSlots_ = slotNumber;
}

void tallyExportLine(std::string_view line, int exportedPos, AreaTable& table, ScanState& state,
                     const Where& where) {
  const int inPos = findText(line, "IN");
  std::string_view name = trimBoth(rightPart(line, textLength(line) - (inPos + 1), where));
  if (name.empty()) name = noName;

  // No "IN", or one before the end of the marker, makes the stretch negative
  // and midPart refuses it.
  const int countStart = exportedPos + exportedMarkerLength;
  const std::string_view countText = trimBoth(midPart(line, countStart, inPos - countStart, where));
  const float count = singleFromReal(numberFromText(countText, where), where);

  const int slotNumber = table.index.slotFor(table, name);
  if (slotNumber == 0) return;  // all 1000 slots hold other areas: dropped
  AreaRecord& record = table.slot(slotNumber);
  if (!isEmptySlot(record)) {
    record.sent += count;
    record.lastDay = state.dayCount;
    return;
  }
  storeField(record.name, name);
  record.longName.clear();
  if (name.size() > areaNameWidth) record.longName = name;
  record.sent = count;
  record.lastDay = state.dayCount;
  record.firstDay = state.dayCount;
  state.areaCount = static_cast<float>(slotNumber);
  table.index.filled(slotNumber, name);
}

}  // namespace quorvex
