// Tallies arbitrary export lines: the input is split at line feeds, NUL
// bytes are dropped, and each line is trimmed and upper-cased and tallied
// when it holds "EXPORTED :", as the log scan does. A line is tallied, left
// out because the table is full, or passed over because it would have ended
// the run; a line passed over must leave the table as it was. Afterwards
// the table must keep its invariants: the used slots come first and hold
// distinct, trimmed, upper-case names; each name field holds the first
// eight characters of its name; a long name is kept whole; the index finds
// every name in its slot; and the area count equals the number of used
// slots.
//
// An input starts from an empty table or from one with 990 to 1000 areas.
// Each starting table is built and fully checked once; each input works on
// a copy kept for that start, which is restored after the input. Only the
// slots an input added get the full check of their names; the slots it
// started with must keep their names and first days, and the index must
// still find them. The checks are left out of coverage, since they guide
// nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"

namespace {

using quorvex::AreaRecord;
using quorvex::AreaTable;
using quorvex::fuzz::check;

constexpr int fingerprintedSlots = 64;
constexpr int fewestPrefilled = 990;
constexpr int prefilledChoices = 11;  // 990 to 1000 areas

QUORVEX_FUZZ_UNTRACED std::uint64_t fingerprint(const AreaTable& table, int used) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&hash](std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  };
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    mix(quorvex::fieldText(record.name));
    mix(record.longName);
    for (double value : {record.sent, record.firstDay, record.lastDay}) {
      mix(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
  }
  return hash;
}

QUORVEX_FUZZ_UNTRACED bool isEmpty(const AreaRecord& record) {
  return record.name.bytes[0] == 0 && record.sent == 0 && record.firstDay == 0 &&
         record.lastDay == 0 && record.longName.empty();
}

// Returns the number of used slots after a line, given the number before
// it: a line takes the next slot or none, and the slot after that stays
// empty.
QUORVEX_FUZZ_UNTRACED int usedAfterLine(const AreaTable& table, int used, std::string_view line) {
  const int now = used < quorvex::areaSlots && !isEmpty(table.slot(used + 1)) ? used + 1 : used;
  check(now == quorvex::areaSlots || isEmpty(table.slot(now + 1)),
        "a line took other than the next slot", line);
  return now;
}

// Checks one used slot: its name, its name field, its long name, its days.
// Since the index finds every used slot's name in that very slot, the
// names are also distinct: one name cannot be found in two slots.
QUORVEX_FUZZ_UNTRACED void checkSlot(AreaTable& table, int slot) {
  const AreaRecord& record = table.slot(slot);
  const std::string_view name = quorvex::areaIdentity(record);
  check(!name.empty() && quorvex::trimBoth(name) == name, "an untrimmed area name", name);
  check(quorvex::upperCase(name) == name, "an area name not in upper case", name);
  check(record.longName.empty() == (name.size() <= quorvex::areaNameWidth),
        "a long name kept for a short one, or not kept", name);
  quorvex::FixedField<quorvex::areaNameWidth> field;
  quorvex::storeField(field, name);
  check(field.bytes == record.name.bytes, "a field that is not its name's start", name);
  check(table.index.slotFor(table, name) == slot, "the index misses a name", name);
  check(record.firstDay <= record.lastDay, "the first day after the latest", name);
}

// Checks what holds for the table as a whole, whatever its slots hold.
QUORVEX_FUZZ_UNTRACED void checkShape(AreaTable& table, const quorvex::ScanState& state, int used) {
  check(table.usedSlots() == used, "the slots in use are not the ones the lines took");
  check(static_cast<float>(used) == state.areaCount, "the area count is not the used slots");
  for (int slot = used + 1; slot <= quorvex::areaSlots; ++slot) {
    check(isEmpty(table.slot(slot)), "a slot after the first empty one is used");
  }
  // Lower-case letters never reach a name in its working form.
  const int next = table.index.slotFor(table, "not a name");
  check(next == (used < quorvex::areaSlots ? used + 1 : 0), "the index gives the wrong free slot");
}

// A table that inputs start from, with its scan state, and the working copy
// those inputs change. Its areas were tallied on day 0, no later than any
// line of an input.
struct Start {
  AreaTable table;
  quorvex::ScanState state;
  int used = 0;
  AreaTable working;
};

std::unique_ptr<Start> buildStart(int prefilled) {
  auto start = std::make_unique<Start>();
  for (int i = 1; i <= prefilled; ++i) {
    const std::string line = "MESSAGES EXPORTED : 1 IN P" + std::to_string(i);
    quorvex::tallyExportLine(line, 10, start->table, start->state);
  }
  start->used = prefilled;
  checkShape(start->table, start->state, prefilled);
  for (int slot = 1; slot <= prefilled; ++slot) checkSlot(start->table, slot);
  start->working = start->table;
  return start;
}

// Index 0: the empty table; 1 + k: fewestPrefilled + k areas.
Start& startFor(int choice) {
  static std::array<std::unique_ptr<Start>, 1 + prefilledChoices> built;
  auto& start = built[static_cast<std::size_t>(choice)];
  if (!start) start = buildStart(choice == 0 ? 0 : fewestPrefilled + choice - 1);
  return *start;
}

// Compares the table after an input with the one it started from: the
// slots it started with keep their names (checked once, on the start) and
// first days, and the index still finds them; the slots it added get the
// full check.
QUORVEX_FUZZ_UNTRACED void checkAfterInput(AreaTable& table, const quorvex::ScanState& state,
                                           const Start& start, int used) {
  checkShape(table, state, used);
  for (int slot = 1; slot <= start.used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    const AreaRecord& before = start.table.slot(slot);
    const std::string_view name = quorvex::areaIdentity(record);
    check(record.name.bytes == before.name.bytes && record.longName == before.longName,
          "a tally renamed an area", name);
    check(record.firstDay == before.firstDay, "a tally moved an area's first day", name);
    check(record.firstDay <= record.lastDay, "the first day after the latest", name);
    check(table.index.slotFor(table, name) == slot, "the index misses a name", name);
  }
  for (int slot = start.used + 1; slot <= used; ++slot) checkSlot(table, slot);
}

// Restores the working table to its start once checkAfterInput has passed.
// That check showed that the starting slots differ from the start only in
// their sums and latest days, so only those are copied back, and the slots
// the input added are cleared.
QUORVEX_FUZZ_UNTRACED void putBack(Start& start, int used) {
  AreaTable& table = start.working;
  for (int slot = 1; slot <= start.used; ++slot) {
    table.slot(slot).sent = start.table.slot(slot).sent;
    table.slot(slot).lastDay = start.table.slot(slot).lastDay;
  }
  for (int slot = start.used + 1; slot <= used; ++slot) table.slot(slot) = AreaRecord{};
  table.index = start.table.index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  const bool prefixMarker = (choice & 1) != 0;
  const bool nearlyFull = (choice & 2) != 0;
  float day = static_cast<float>(input.byte());

  Start& start = startFor(nearlyFull ? 1 + (choice >> 2) % prefilledChoices : 0);
  AreaTable& table = start.working;
  quorvex::ScanState state = start.state;
  state.dayCount = day;

  std::string_view rest = input.rest();
  std::string line;
  std::string working;
  int used = start.used;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    line.assign(prefixMarker ? "MESSAGES EXPORTED :" : "");
    // The line reader drops NUL bytes, so no line of a log holds one.
    for (char c : rest.substr(0, end)) {
      if (c != 0) line += c;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
    quorvex::upperCaseInto(quorvex::trimBoth(line), working);
    const int exportedPos = quorvex::findText(working, "EXPORTED :");
    if (exportedPos <= 0) continue;
    // Move the day on now and then, as dated lines in a log do.
    if ((working.size() & 3) == 0) state.dayCount = ++day;

    const float countBefore = state.areaCount;
    const bool fingerprinted = used <= fingerprintedSlots;
    const std::uint64_t before = fingerprinted ? fingerprint(table, used) : 0;
    const quorvex::TallyOutcome outcome =
        quorvex::tallyExportLine(working, exportedPos, table, state);
    if (outcome.result == quorvex::TallyResult::passedOver) {
      check(state.areaCount == countBefore, "a line passed over changed the area count", working);
      check(usedAfterLine(table, used, working) == used, "a line passed over took a slot", working);
      check(!fingerprinted || fingerprint(table, used) == before,
            "a line passed over changed the table", working);
      continue;
    }
    const int now = usedAfterLine(table, used, working);
    check(now == used || state.areaCount == static_cast<float>(now),
          "a new slot without the area count", working);
    if (now == used + 1) {
      const AreaRecord& record = table.slot(now);
      check(record.firstDay == state.dayCount && record.lastDay == state.dayCount,
            "a new slot without the line's day", working);
    }
    used = now;
  }
  checkAfterInput(table, state, start, used);
  putBack(start, used);
  return 0;
}
